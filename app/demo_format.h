// The demo file's layout, written once: the header (launch), the pass runs and the end record, with their
// encoders (the recorder's) and decoders (the replay's). All numbers are little-endian. docs/demo-format.md
// describes the same layout for readers of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/keyboard.h"

inline constexpr uint8_t kDemoMagic[8] = {'T', 'A', 'R', 'S', 'K', 'D', 'E', 'M'};
constexpr uint16_t kDemoVersion = 3;             // what the recorder writes
constexpr uint16_t kDemoFirstVersion = 1;        // the oldest version still read (no content section)
constexpr int kDemoMaxKeys = 32;                 // a pass's keys (or action rows) are one 32-bit mask
constexpr int kDemoMaxCommandLineChars = 32767;  // the command line's own limit
constexpr int kDemoMaxTicksPerPass = 8;          // the tick clock's cap

// Fixed part of the header: magic, version (u16), then the input count (u8): versions 1 and 2 the key count,
// followed by the key codes (u8 each); version 3 on the action-table rows each pass records. Then the project
// file's effect (u8), the command line's length (u16) and its bytes.
constexpr size_t kDemoHeaderFixedBytes = 8 + 2 + 1;

// The content section (version 2 on), last in the header: the files the recording ran on, in the order it
// first loaded them. A count (u8) and always kDemoContentSlots slots, the unused ones zero, so the recorder
// can fill a slot in place when the game loads another file. A slot: the path's length (u16, 1..259), the
// path as the game named it (kDemoContentPathBytes, zero-padded), the file's size (u64) and its FNV-1a hash
// (u64).
constexpr int kDemoContentSlots = 16;
constexpr int kDemoContentPathBytes = 260;
constexpr size_t kDemoContentSlotBytes = 2 + kDemoContentPathBytes + 8 + 8;
constexpr size_t kDemoContentSectionBytes = 1 + kDemoContentSlots * kDemoContentSlotBytes;

constexpr size_t kDemoHeaderMaxBytes =
    kDemoHeaderFixedBytes + kDemoMaxKeys + 1 + 2 + kDemoMaxCommandLineChars + kDemoContentSectionBytes;

constexpr uint8_t kDemoRunTag = 'P';                         // a run of identical passes
constexpr uint8_t kDemoEndTag = 'E';                         // the end record, written at shut-down
constexpr size_t kDemoRunBytesV1 = 1 + 4 + 4 + 1 + 1 + 4;    // tag, repeat, keys, focus, ticks, frames per second
constexpr size_t kDemoRunBytes = kDemoRunBytesV1 + 4;        // version 3 on: and the pointer's turn
constexpr int32_t kDemoMaxMouseTurn = kMaxMouseTurnPerPass;  // a pass's turn, each way (angle units)
constexpr size_t kDemoEndBytes = 1 + 8;                      // tag, passes in all

// One content file a recording loaded, and what it held.
struct DemoContentFile {
  uint16_t pathLength = 0;                // 1..259
  char path[kDemoContentPathBytes] = {};  // NUL-terminated here; zero-padded in the file
  uint64_t size = 0;                      // bytes
  uint64_t hash = 0;                      // FNV-1a, 64 bits, over every byte
};

struct DemoContent {
  uint8_t count = 0;  // slots in use, 0..kDemoContentSlots
  DemoContentFile files[kDemoContentSlots];
};

// The launch a demo starts from. commandLine points into the decoded bytes (or the caller's text); it is
// not NUL-terminated.
struct DemoHeader {
  uint16_t version = kDemoVersion;
  uint8_t keyCount = 0;  // inputs a pass records, 1..32: versions 1 and 2 keys, version 3 on action rows
  uint8_t keyCodes[kDemoMaxKeys] =
      {};                          // versions 1 and 2: virtual-key codes; bit i of a pass's keys is keyCodes[i]
  uint8_t projectFileEffect = 0;   // ProjectFileEffect (app/launch_options.h)
  uint16_t commandLineLength = 0;  // characters
  const char* commandLine = nullptr;
  DemoContent content;  // version 2 on; empty when read from version 1
};

// What a main-loop pass saw, and how many consecutive passes saw exactly that.
struct DemoRun {
  uint32_t repeat = 1;  // passes, at least 1
  // Bit i set: input i was down. Versions 1 and 2: key keyCodes[i] (AsyncKeyState bit 15); version 3 on: row
  // i of the action table (game/input.h), through the controls in force.
  uint32_t keys = 0;
  uint8_t focused = 1;          // 1 when the window had the focus
  uint8_t ticks = 0;            // game ticks the clock ran in the pass, 0..8
  int32_t framesPerSecond = 0;  // the figure the frame was drawn with
  int32_t mouseTurn = 0;        // version 3 on: the pointer's turn in the pass (angle units); else 0
};

// What a version's layout holds.
constexpr bool DemoRecordsKeys(uint16_t version) { return version <= 2; }  // key codes, not action rows
constexpr bool DemoRecordsTurn(uint16_t version) { return version >= 3; }  // the pointer's turn per run

// A decoded record: a run, or the end with the number of passes the file holds.
struct DemoRecord {
  uint8_t tag = 0;  // kDemoRunTag or kDemoEndTag
  DemoRun run;
  uint64_t passes = 0;  // end record only
};

// Encoders: write into out (at least kDemoHeaderMaxBytes / kDemoRunBytes / kDemoEndBytes bytes) and return
// the number of bytes written, in the layout of the header's version. The header's key count and
// command-line length must be within their limits.
size_t EncodeDemoHeader(const DemoHeader& header, uint8_t* out);
// Where in the file the header's content count and content slot i lie (version 2 on).
size_t DemoContentCountOffset(const DemoHeader& header);
size_t DemoContentSlotOffset(const DemoHeader& header, int slot);
// One content slot, kDemoContentSlotBytes bytes.
void EncodeDemoContentFile(const DemoContentFile& file, uint8_t* out);
size_t EncodeDemoRun(const DemoHeader& header, const DemoRun& run, uint8_t* out);
size_t EncodeDemoEnd(uint64_t passes, uint8_t* out);

// Decoders over a whole file's bytes. On failure they return false with a one-line reason in error
// (errorSize bytes, NUL-terminated), naming the byte offset where it applies.
// The header: sets header (commandLine points into data) and *headerBytes.
bool DecodeDemoHeader(const uint8_t* data, size_t size, DemoHeader* header, size_t* headerBytes, char* error,
                      size_t errorSize);
// The record at *offset (which must be below size), in the layout of the header's version; advances *offset
// past it. A run must repeat at least once, its focus be 0 or 1, its ticks 0..8, its keys use only the
// header's keyCount bits and its turn be within kDemoMaxMouseTurn.
bool DecodeDemoRecord(const uint8_t* data, size_t size, const DemoHeader& header, size_t* offset,
                      DemoRecord* record, char* error, size_t errorSize);

// What became of a content file's digest.
enum class ContentDigest : uint8_t {
  kDone,        // *size and *hash are set
  kMissing,     // no such content file (or a directory)
  kNotRegular,  // a device, a pipe or a socket: never read, its end may never come
  kReadFailed,  // opened, but a read failed
};

// The content file the game would open for path (content path rules), read whole: its size and FNV-1a hash.
ContentDigest DigestContentFile(const char* path, uint64_t* size, uint64_t* hash);
