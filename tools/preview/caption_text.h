// Caption text for the preview block from a UTF-8 command-line argument: one Windows-1251 byte per
// character, the two characters "\n" as a line break.
#pragma once

#include <string>

// Converts utf8 into at most 95 Windows-1251 bytes in out. False with a one-line reason in why for malformed
// UTF-8, a character the code page lacks, a NUL, or a text longer than 95 characters.
bool CaptionFromUtf8(const char* utf8, std::string* out, std::string* why);
