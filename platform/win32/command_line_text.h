// Internal to the Win32 back end: the command-line text as Windows splits it, for cutting out leading
// arguments a program consumed itself. Pure text work, no system call.
#pragma once

#include <cstddef>

namespace platform::win32 {

// Copies line into out (outSize bytes) without the `dropped` arguments that follow the program name: the
// program name stays as typed, then one space and the rest of the line from the first kept argument on, byte
// for byte. Arguments are split as the C runtime splits argv: blanks end one outside quotes, a quote toggles
// quoting, backslashes before a quote escape it in pairs; the program name ends at its closing quote, or at
// the first blank when it is not quoted. With nothing dropped the line is copied as it is. A result that
// does not fit is cut at out's end.
void CutLeadingArguments(const char* line, int dropped, char* out, size_t outSize);

}  // namespace platform::win32
