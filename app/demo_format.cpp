// Encoding and decoding of the demo file's header and records.
#include "app/demo_format.h"

#include <cstdio>
#include <cstring>

#include "game/input.h"
#include "platform/ascii.h"
#include "platform/platform.h"

namespace {

// Encodes and decodes a demo recording: a header, then records that each hold a run of passes or
// the end. The Put helpers store a number low byte first and return the position after it, so an
// encoder is a chain of writes whose length is the end minus the start. The decoders compare sizes
// with the bytes at hand before reading the fields, and set the caller's results only after every
// check has passed. The header's version chooses the layout of the records too, so the header is
// decoded first and its size is the offset of the first record. The digest function supplies the
// size and hash that a content slot stores.
uint8_t* PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  return at + 2;
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12; the cast to 16 bits drops the
// upper half.
uint8_t* PutLe32(uint8_t* at, uint32_t value) {
  at = PutLe16(at, static_cast<uint16_t>(value));
  return PutLe16(at, static_cast<uint16_t>(value >> 16));
}

uint8_t* PutLe64(uint8_t* at, uint64_t value) {
  at = PutLe32(at, static_cast<uint32_t>(value));
  return PutLe32(at, static_cast<uint32_t>(value >> 32));
}

// The upper half is widened before the shift, because shifting a 32-bit value by 32 is undefined
// in C++.
uint64_t ReadLe64(const uint8_t* bytes) {
  return static_cast<uint64_t>(ReadLe32(bytes)) | (static_cast<uint64_t>(ReadLe32(bytes + 4)) << 32);
}

// The header decoder uses this to insist on zero padding; a count of 0 is true.
bool AllZero(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

// Checks no limits itself: keyCount bytes are copied from keyCodes and commandLineLength bytes
// from commandLine, so both must be valid and out large enough.
size_t EncodeDemoHeader(const DemoHeader& header, uint8_t* out) {
  uint8_t* at = out;
  std::memcpy(at, kDemoMagic, sizeof kDemoMagic);
  at = PutLe16(at + sizeof kDemoMagic, header.version);
  *at++ = header.keyCount;
  if (DemoRecordsKeys(header.version)) {
    std::memcpy(at, header.keyCodes, header.keyCount);
    at += header.keyCount;
  }
  *at++ = header.projectFileEffect;
  at = PutLe16(at, header.commandLineLength);
  // An empty command line may come with a null pointer, which memcpy must not be given even for 0
  // bytes.
  if (header.commandLineLength != 0) std::memcpy(at, header.commandLine, header.commandLineLength);
  at += header.commandLineLength;
  if (header.version >= 2) {
    *at++ = header.content.count;
    // All 16 slots are written whatever the count, so the section is always 1 + 16 * 278 = 4449
    // bytes and a slot can be filled later without moving what follows.
    for (int i = 0; i < kDemoContentSlots; ++i) {
      if (i < header.content.count) {
        EncodeDemoContentFile(header.content.files[i], at);
      } else {
        std::memset(at, 0, kDemoContentSlotBytes);
      }
      at += kDemoContentSlotBytes;
    }
  }
  return static_cast<size_t>(at - out);
}

// Must follow the field order of EncodeDemoHeader. In version 3 with a command line of 20
// characters the count lies at 11 + 0 + 1 + 2 + 20 = 34.
size_t DemoContentCountOffset(const DemoHeader& header) {
  const size_t codeBytes = DemoRecordsKeys(header.version) ? header.keyCount : 0;
  return kDemoHeaderFixedBytes + codeBytes + 1 + 2 + header.commandLineLength;
}

// The 1 steps over the count byte: with the count at 34, slot 2 starts at 34 + 1 + 2 * 278 = 591.
size_t DemoContentSlotOffset(const DemoHeader& header, int slot) {
  return DemoContentCountOffset(header) + 1 + static_cast<size_t>(slot) * kDemoContentSlotBytes;
}

void EncodeDemoContentFile(const DemoContentFile& file, uint8_t* out) {
  // Clearing the slot first gives the zero padding after the path that DecodeDemoHeader demands.
  std::memset(out, 0, kDemoContentSlotBytes);
  uint8_t* at = PutLe16(out, file.pathLength);
  std::memcpy(at, file.path, file.pathLength);
  // Moves on by the whole path field, not by the path's length, so the size is at byte 262 of the
  // slot and the hash at 270 for every path.
  at = PutLe64(at + kDemoContentPathBytes, file.size);
  PutLe64(at, file.hash);
}

// *size and *hash are written only on kDone. An empty file is kDone too, with size 0 and the
// offset basis as its hash.
ContentDigest DigestContentFile(const char* path, uint64_t* size, uint64_t* hash) {
  platform::File file;
  if (!platform::OpenContentFile(path, &file)) return ContentDigest::kMissing;
  // Asked before the first read, since reading a pipe or a device might never finish.
  if (!platform::IsRegularFile(file)) {
    platform::CloseFile(file);
    return ContentDigest::kNotRegular;
  }
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a offset basis
  uint64_t total = 0;
  uint8_t buffer[4096];
  for (;;) {
    int64_t got = platform::ReadFile(file, buffer, sizeof buffer);
    if (got < 0) {
      platform::CloseFile(file);
      return ContentDigest::kReadFailed;
    }
    if (got == 0) break;
    // FNV-1a takes the exclusive or before the multiplication, and the product wraps at 64 bits by
    // design. The hash carries over from one buffer to the next, so it does not depend on how many
    // bytes each read brings.
    for (int64_t i = 0; i < got; ++i) h = (h ^ buffer[i]) * 0x100000001B3ull;  // FNV-1a prime
    total += static_cast<uint64_t>(got);
  }
  platform::CloseFile(file);
  *size = total;
  *hash = h;
  return ContentDigest::kDone;
}

// Gives 15 bytes in versions 1 and 2, and 19 from version 3 on, where the turn is added.
size_t EncodeDemoRun(const DemoHeader& header, const DemoRun& run, uint8_t* out) {
  uint8_t* at = out;
  *at++ = kDemoRunTag;
  at = PutLe32(at, run.repeat);
  at = PutLe32(at, run.keys);
  *at++ = run.focused;
  *at++ = run.ticks;
  // Signed figures are stored as their 32-bit pattern, -1 as FF FF FF FF, and cast back when
  // decoded.
  at = PutLe32(at, static_cast<uint32_t>(run.framesPerSecond));
  if (DemoRecordsTurn(header.version)) at = PutLe32(at, static_cast<uint32_t>(run.mouseTurn));
  return static_cast<size_t>(at - out);
}

size_t EncodeDemoEnd(uint64_t passes, uint8_t* out) {
  out[0] = kDemoEndTag;
  PutLe64(out + 1, passes);
  return kDemoEndBytes;
}

bool DecodeDemoHeader(const uint8_t* data, size_t size, DemoHeader* header, size_t* headerBytes, char* error,
                      size_t errorSize) {
  // Compares only as many bytes as there are, so a file of just "TARS" is called truncated and not
  // a foreign file.
  size_t magicSeen = size < sizeof kDemoMagic ? size : sizeof kDemoMagic;
  if (size == 0) {
    std::snprintf(error, errorSize, "the file is empty");
    return false;
  }
  if (std::memcmp(data, kDemoMagic, magicSeen) != 0) {
    std::snprintf(error, errorSize, "not a demo file: it does not begin with \"TARSKDEM\"");
    return false;
  }
  // Always returns false, so that a check can report and leave in one statement. needed is the
  // size known to be required so far, not that of the whole header.
  auto truncated = [&](size_t needed) {
    std::snprintf(error, errorSize, "truncated: the file ends inside the header, after %zu of %zu bytes", size,
                  needed);
    return false;
  };
  // The version first: a later version may lay out the rest of the header differently.
  if (size < sizeof kDemoMagic + 2) return truncated(kDemoHeaderFixedBytes);
  // Filled in locally, so the caller's header stays as it was when a later check fails.
  DemoHeader h;
  h.version = ReadLe16(data + 8);
  if (h.version < kDemoFirstVersion || h.version > kDemoVersion) {
    std::snprintf(error, errorSize, "demo format version %u is not known (this program reads versions %u to %u)",
                  static_cast<unsigned>(h.version), static_cast<unsigned>(kDemoFirstVersion),
                  static_cast<unsigned>(kDemoVersion));
    return false;
  }
  if (size < kDemoHeaderFixedBytes) return truncated(kDemoHeaderFixedBytes);
  h.keyCount = data[10];
  const bool keyCodes = DemoRecordsKeys(h.version);
  const int most = keyCodes ? kDemoMaxKeys : kActionTableRows;
  // A pass's inputs are one 32-bit mask, so key codes are limited to 32; action rows are limited
  // to those this program's table has.
  if (h.keyCount == 0 || h.keyCount > most) {
    std::snprintf(error, errorSize, "bad header: %u %s (1 to %d expected)", static_cast<unsigned>(h.keyCount),
                  keyCodes ? "keys" : "action rows", most);
    return false;
  }
  size_t at = kDemoHeaderFixedBytes;
  const size_t codeBytes = keyCodes ? h.keyCount : 0;
  // Covers the key codes, the effect byte and the two length bytes with one check, so all of them
  // can be read without another.
  const size_t beforeLine = at + codeBytes + 1 + 2;
  if (size < beforeLine) return truncated(beforeLine);
  std::memcpy(h.keyCodes, data + at, codeBytes);
  at += codeBytes;
  h.projectFileEffect = data[at++];
  if (h.projectFileEffect > 2) {
    std::snprintf(error, errorSize, "bad header: project file effect %u (0, 1 or 2 expected)",
                  static_cast<unsigned>(h.projectFileEffect));
    return false;
  }
  h.commandLineLength = ReadLe16(data + at);
  at += 2;
  if (h.commandLineLength > kDemoMaxCommandLineChars) {
    std::snprintf(error, errorSize, "bad header: a command line of %u characters (at most %d)",
                  static_cast<unsigned>(h.commandLineLength), kDemoMaxCommandLineChars);
    return false;
  }
  if (size < at + h.commandLineLength) return truncated(at + h.commandLineLength);
  // Points into data without copying, so data must outlive the decoded header.
  h.commandLine = reinterpret_cast<const char*>(data + at);
  if (std::memchr(h.commandLine, '\0', h.commandLineLength) != nullptr) {
    std::snprintf(error, errorSize, "bad header: the command line holds a NUL byte");
    return false;
  }
  at += h.commandLineLength;
  if (h.version >= 2) {
    // The section has a fixed size, so this one check covers the count and every slot read below.
    if (size < at + kDemoContentSectionBytes) return truncated(at + kDemoContentSectionBytes);
    h.content.count = data[at];
    if (h.content.count > kDemoContentSlots) {
      std::snprintf(error, errorSize, "bad header: %u content files (at most %d)",
                    static_cast<unsigned>(h.content.count), kDemoContentSlots);
      return false;
    }
    for (int i = 0; i < h.content.count; ++i) {
      const size_t slot = at + 1 + static_cast<size_t>(i) * kDemoContentSlotBytes;
      DemoContentFile& f = h.content.files[i];
      f.pathLength = ReadLe16(data + slot);
      const char* path = reinterpret_cast<const char*>(data + slot + 2);
      // The length must stay below 260 so that the terminator written further down still fits in
      // path.
      if (f.pathLength == 0 || f.pathLength >= kDemoContentPathBytes ||
          std::memchr(path, '\0', f.pathLength) != nullptr) {
        std::snprintf(error, errorSize, "bad header: content file %d at byte %zu has no usable path", i, slot);
        return false;
      }
      // At least one byte is checked even for the longest path: 260 - 259 = 1.
      if (!AllZero(data + slot + 2 + f.pathLength, kDemoContentPathBytes - f.pathLength)) {
        std::snprintf(error, errorSize, "bad header: content file %d at byte %zu has bytes after its path", i,
                      slot);
        return false;
      }
      std::memcpy(f.path, path, f.pathLength);
      f.path[f.pathLength] = '\0';
      f.size = ReadLe64(data + slot + 2 + kDemoContentPathBytes);
      f.hash = ReadLe64(data + slot + 2 + kDemoContentPathBytes + 8);
    }
    for (int i = h.content.count; i < kDemoContentSlots; ++i) {
      const size_t slot = at + 1 + static_cast<size_t>(i) * kDemoContentSlotBytes;
      // An unused slot must be zero throughout, as the encoder leaves it.
      if (!AllZero(data + slot, kDemoContentSlotBytes)) {
        std::snprintf(error, errorSize, "bad header: unused content slot %d at byte %zu is not zero", i, slot);
        return false;
      }
    }
    // Steps over all the slots, used or not, to where the first record begins.
    at += kDemoContentSectionBytes;
  }
  *header = h;
  *headerBytes = at;
  return true;
}

bool DecodeDemoRecord(const uint8_t* data, size_t size, const DemoHeader& header, size_t* offset,
                      DemoRecord* record, char* error, size_t errorSize) {
  const uint8_t keyCount = header.keyCount;
  // Versions 1 and 2 share the shorter run without the turn.
  const size_t runBytes = DemoRecordsTurn(header.version) ? kDemoRunBytes : kDemoRunBytesV1;
  const bool keyCodes = DemoRecordsKeys(header.version);
  const size_t at = *offset;
  // Read before any size check, which is why *offset must be below size.
  const uint8_t tag = data[at];
  const size_t left = size - at;
  size_t needed = 0;
  if (tag == kDemoRunTag) {
    needed = runBytes;
  } else if (tag == kDemoEndTag) {
    needed = kDemoEndBytes;
  } else {
    std::snprintf(error, errorSize, "bad record at byte %zu: unknown tag 0x%02X", at, static_cast<unsigned>(tag));
    return false;
  }
  if (left < needed) {
    std::snprintf(error, errorSize, "truncated: the %s record at byte %zu ends after %zu of its %zu bytes",
                  tag == kDemoRunTag ? "pass" : "end", at, left, needed);
    return false;
  }
  // From here the offsets leave out the tag: repeat at 0, keys at 4, focus at 8, ticks at 9,
  // frames per second at 10 and the turn at 14.
  const uint8_t* p = data + at + 1;
  DemoRecord r;
  r.tag = tag;
  if (tag == kDemoEndTag) {
    r.passes = ReadLe64(p);
  } else {
    r.run.repeat = ReadLe32(p);
    r.run.keys = ReadLe32(p + 4);
    r.run.focused = p[8];
    r.run.ticks = p[9];
    r.run.framesPerSecond = static_cast<int32_t>(ReadLe32(p + 10));
    // Without a recorded turn the field keeps its default of 0, which passes the range check
    // below.
    if (DemoRecordsTurn(header.version)) r.run.mouseTurn = static_cast<int32_t>(ReadLe32(p + 14));
    // With keyCount 5 the used bits are (1 << 5) - 1 = 0x1F, so the mask is 0xFFFFFFE0 and keys of
    // 0x21 are refused for bit 5. A count of 32 is handled apart because shifting by 32 is
    // undefined.
    const uint32_t unusedKeys = keyCount >= 32 ? 0u : ~((1u << keyCount) - 1u);
    const char* problem = nullptr;
    // Each later check overwrites problem, so a record with several faults is reported by the last
    // one found.
    if (r.run.repeat == 0) problem = "a repeat count of 0";
    if (r.run.focused > 1) problem = "a focus other than 0 or 1";
    if (r.run.ticks > kDemoMaxTicksPerPass) problem = "more than 8 ticks in a pass";
    if ((r.run.keys & unusedKeys) != 0) {
      problem = keyCodes ? "a key the header does not list" : "an action row the header does not count";
    }
    if (r.run.mouseTurn > kDemoMaxMouseTurn || r.run.mouseTurn < -kDemoMaxMouseTurn) {
      problem = "a turn beyond the largest one pass records";
    }
    if (problem != nullptr) {
      std::snprintf(error, errorSize, "bad pass record at byte %zu: %s", at, problem);
      return false;
    }
  }
  *record = r;
  *offset = at + needed;
  return true;
}
