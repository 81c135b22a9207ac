// The file-name rules of portal destinations and sound cues.
#include "world/content_names.h"

#include "platform/ascii.h"

namespace {

bool IsExcludedNameByte(uint8_t c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '<':
    case '>':
    case '|':
    case '"': return true;
    default: return false;
  }
}

// The three file-name rules over a field of fieldBytes bytes, with the extension's three letters (lower case).
bool CheckFileName(const char* field, int32_t fieldBytes, const char* extension, FileNameFault* fault,
                   int32_t* offset) {
  FileNameFault found = FileNameFault::kNone;
  int32_t at = 0;
  int32_t length = 0;
  for (;;) {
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
    if (length < 5 || field[length - 4] != '.' || LowerAscii(field[length - 3]) != extension[0] ||
        LowerAscii(field[length - 2]) != extension[1] || LowerAscii(field[length - 1]) != extension[2]) {
      found = FileNameFault::kBadEnding;
      at = length;
    }
  }
  if (fault != nullptr) *fault = found;
  if (offset != nullptr) *offset = at;
  return found == FileNameFault::kNone;
}

}  // namespace

bool IsValidLevelFileName(const char* field, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(field, kLevelFileNameBytes, "dat", fault, offset);
}

bool IsValidSoundFileName(const char* entry, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(entry, kSoundFileNameBytes, "wav", fault, offset);
}
