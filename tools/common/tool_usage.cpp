// The tools' one answer to a bad invocation.
#include "tools/common/tool_usage.h"

#include <cstdio>
#include <cstdlib>

int FailUsage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s (%s --help tells the usage)\n", program, problem.c_str(), program);
  return kBadUsageExitCode;
}

void ExitBadUsage(const char* program, const std::string& problem) { std::exit(FailUsage(program, problem)); }
