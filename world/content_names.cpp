// The file-name rules of portal destinations and sound cues.
#include "world/content_names.h"

#include "platform/ascii.h"

namespace {

// The scan ends at the NUL that closes kExcludedNameBytes, so c == 0 is not reported as excluded;
// CheckFileName stops at a NUL before it asks.
bool IsExcludedNameByte(uint8_t c) {
  for (const char* p = kExcludedNameBytes; *p != '\0'; ++p) {
    if (static_cast<uint8_t>(*p) == c) return true;
  }
  return false;
}

// The three file-name rules over a field of fieldBytes bytes, with its ending (a dot and three lower-case
// letters).
bool CheckFileName(const char* field, int32_t fieldBytes, const char* ending, FileNameFault* fault,
                   int32_t* offset) {
  FileNameFault found = FileNameFault::kNone;
  int32_t at = 0;
  int32_t length = 0;
  for (;;) {
    // Tested before the byte is read, so a field with no NUL is refused after fieldBytes bytes and
    // nothing beyond it is touched.
    if (length == fieldBytes) {
      found = FileNameFault::kNoNul;
      at = fieldBytes;
      break;
    }
    uint8_t c = static_cast<uint8_t>(field[length]);
    if (c == 0) break;
    if (c < 0x20 || c > 0x7E || IsExcludedNameByte(c)) {
      found = FileNameFault::kBadByte;
      at = length;
      break;
    }
    ++length;
  }
  if (found == FileNameFault::kNone) {
    // The length test must come first: with fewer than 4 characters, length - 4 would index before
    // the field. For "map.DAT" the length is 7, so field[3] has to be the dot and the letters
    // match in either case.
    if (length < kMinFileNameChars || field[length - 4] != ending[0] ||
        LowerAscii(field[length - 3]) != ending[1] || LowerAscii(field[length - 2]) != ending[2] ||
        LowerAscii(field[length - 1]) != ending[3]) {
      found = FileNameFault::kBadEnding;
      // A wrong ending is reported at the position of the NUL.
      at = length;
    }
  }
  if (fault != nullptr) *fault = found;
  if (offset != nullptr) *offset = at;
  return found == FileNameFault::kNone;
}

}  // namespace

bool IsValidLevelFileName(const char* field, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(field, kLevelFileNameBytes, kLevelFileEnding, fault, offset);
}

bool IsValidSoundFileName(const char* entry, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(entry, kSoundFileNameBytes, kSoundFileEnding, fault, offset);
}
