// How a tool answers a bad invocation: one line on standard error naming the tool and what is wrong, and the
// exit code 2. (--help and --version are answered through app/usage.h.)
#pragma once

#include <string>

constexpr int kBadUsageExitCode = 2;

// Writes "PROGRAM: PROBLEM (PROGRAM --help tells the usage)" as one line on standard error and returns
// kBadUsageExitCode, for main to return.
int FailUsage(const char* program, const std::string& problem);

// The same, then ends the process with kBadUsageExitCode (for option parsers deep inside a tool).
[[noreturn]] void ExitBadUsage(const char* program, const std::string& problem);
