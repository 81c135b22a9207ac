// Reading a whole file for the tools: one answer for a folder given as a file, in the game's own words.
#pragma once

#include <string>

// Reads the file at path into out. False when it cannot be read, with *reason (when not null) set to
// kIsDirectoryText for a folder (which a stream would read as empty) or to the system's words for the failure;
// out is then unchanged.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* reason);

// The system's words for an error number, but the game's own for a folder (EISDIR).
const char* FileErrorText(int error);
