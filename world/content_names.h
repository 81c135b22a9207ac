// Content names: the rules a destination level's or a sound cue's file name must follow.
#pragma once

#include <cstdint>

constexpr int32_t kLevelFileNameBytes = 32;         // a portal's file-name field
constexpr int32_t kSoundFileNameBytes = 64;         // the part of a text entry that may name a sound
inline constexpr char kLevelFileEnding[] = ".dat";  // its letters in either case
inline constexpr char kSoundFileEnding[] = ".wav";
constexpr int32_t kMinFileNameChars = 5;                     // a character at least before the ending
inline constexpr char kExcludedNameBytes[] = "\\/:*?<>|\"";  // never in a file name, nor bytes outside 0x20..0x7E

// What the game and every tool say of a path that names a directory where a file is wanted.
inline constexpr char kIsDirectoryText[] = "is a directory";

// Which rule of a file name (portal destination or sound cue) failed.
enum class FileNameFault : uint8_t {
  kNone = 0,
  kBadByte,    // a byte outside 0x20..0x7E or one of \ / : * ? < > | "
  kNoNul,      // no NUL within the field
  kBadEnding,  // shorter than 5 characters or not ending in the extension
};

// A 32-byte portal file-name field: 5..31 bytes of 0x20..0x7E without \ / : * ? < > | ", NUL-ended within the
// field, ending in ".dat" (letters in any case). Reads at most 32 bytes. True when valid.
bool IsValidLevelFileName(const char* field, FileNameFault* fault = nullptr, int32_t* offset = nullptr);

// The same rules over the first 64 bytes of a text entry, ending in ".wav". True when valid.
bool IsValidSoundFileName(const char* entry, FileNameFault* fault = nullptr, int32_t* offset = nullptr);
