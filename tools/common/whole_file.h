// Reading a whole file for the tools: one answer for a folder given as a file, in the game's own words.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Reads the file at path into out. False when it cannot be read, with *reason (when not null) set to
// kIsDirectoryText for a folder (which a stream would read as empty) or to the system's words for the failure;
// out is then unchanged.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* reason);

// True when the file at path can be opened for reading.
bool CanReadFile(const std::string& path);

// The system's words for an error number, but the game's own for a folder (EISDIR).
const char* FileErrorText(int error);

// Writes size bytes as the whole file at path, in a folder that must exist, through a part file beside it
// (path + ".part") renamed over path: the file at path is the old one or the new one, never a mix, whatever
// happens to the program. check (when given) is asked about the written part file, by its path, before the
// rename: false from it keeps the old file. False when the file is not replaced, with *reason (when not null)
// the system's words for a failed write, or empty when check refused. text (Windows): '\n' is written as
// "\r\n", as standard output writes text there.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* reason,
                    const std::function<bool(const std::string& part)>& check = nullptr, bool text = false);
