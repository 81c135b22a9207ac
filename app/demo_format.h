// The demo file's layout, written once: the header (launch), the pass runs and the end record, with their
// encoders (the recorder's) and decoders (the replay's). All numbers are little-endian. docs/demo-format.md
// describes the same layout for readers of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/keyboard.h"

inline constexpr uint8_t kDemoMagic[8] = {'T', 'A', 'R', 'S', 'K', 'D', 'E', 'M'};
constexpr uint16_t kDemoVersion = 2;             // what the recorder writes
constexpr uint16_t kDemoFirstVersion = 1;        // the oldest the replay reads
constexpr int kDemoMaxKeys = 32;                 // a pass's keys (or action rows) are one 32-bit mask
constexpr int kDemoMaxCommandLineChars = 32767;  // the command line's own limit
constexpr int kDemoMaxTicksPerPass = 8;          // the tick clock's cap

// Fixed part of the header: magic, version (u16), then the input count (u8): version 1 the key count, followed
// by the key codes (u8 each); version 2 the action-table rows each pass records. Then the project file's
// effect (u8), the command line's length (u16) and its bytes.
constexpr size_t kDemoHeaderFixedBytes = 8 + 2 + 1;
constexpr size_t kDemoHeaderMaxBytes = kDemoHeaderFixedBytes + kDemoMaxKeys + 1 + 2 + kDemoMaxCommandLineChars;

constexpr uint8_t kDemoRunTag = 'P';                         // a run of identical passes
constexpr uint8_t kDemoEndTag = 'E';                         // the end record, written at shut-down
constexpr size_t kDemoRunBytesV1 = 1 + 4 + 4 + 1 + 1 + 4;    // tag, repeat, keys, focus, ticks, frames per second
constexpr size_t kDemoRunBytes = kDemoRunBytesV1 + 4;        // version 2: and the pointer's turn
constexpr int32_t kDemoMaxMouseTurn = kMaxMouseTurnPerPass;  // a pass's turn, each way (angle units)
constexpr size_t kDemoEndBytes = 1 + 8;                      // tag, passes in all

// The launch a demo starts from. commandLine points into the decoded bytes (or the caller's text); it is
// not NUL-terminated.
struct DemoHeader {
  uint16_t version = kDemoVersion;
  uint8_t keyCount = 0;                 // inputs a pass records, 1..32: version 1 keys, version 2 action rows
  uint8_t keyCodes[kDemoMaxKeys] = {};  // version 1: virtual-key codes; bit i of a pass's keys is keyCodes[i]
  uint8_t projectFileEffect = 0;        // ProjectFileEffect (app/launch_options.h)
  uint16_t commandLineLength = 0;       // characters
  const char* commandLine = nullptr;
};

// What a main-loop pass saw, and how many consecutive passes saw exactly that.
struct DemoRun {
  uint32_t repeat = 1;  // passes, at least 1
  // Bit i set: input i was down. Version 1: key keyCodes[i] (AsyncKeyState bit 15); version 2: row i of the
  // action table (game/input.h), through the controls in force.
  uint32_t keys = 0;
  uint8_t focused = 1;          // 1 when the window had the focus
  uint8_t ticks = 0;            // game ticks the clock ran in the pass, 0..8
  int32_t framesPerSecond = 0;  // the figure the frame was drawn with
  int32_t mouseTurn = 0;        // version 2: the pointer's turn in the pass (angle units); 0 in version 1
};

// A decoded record: a run, or the end with the number of passes the file holds.
struct DemoRecord {
  uint8_t tag = 0;  // kDemoRunTag or kDemoEndTag
  DemoRun run;
  uint64_t passes = 0;  // end record only
};

// Encoders: write into out (at least kDemoHeaderMaxBytes / kDemoRunBytes / kDemoEndBytes bytes) and return
// the number of bytes written, in the layout of the header's version (1 or 2). The header's key count and
// command-line length must be within their limits.
size_t EncodeDemoHeader(const DemoHeader& header, uint8_t* out);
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
