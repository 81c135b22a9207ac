// Running tarsk-sim from a test: the script written to run.sim in the current directory, the program's exit
// code and output, and small readers for its JSON state dump.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program_runner.h"

using SimRun = ProgramRun;  // out: the state when --state -

// Runs tarsk-sim in the current directory with the script text and extra arguments.
inline SimRun RunSim(const std::string& script, const std::string& args = "--state -") {
  std::ofstream("run.sim") << script;
  return RunCommand(std::string(TARSK_BIN_DIR) + "/tarsk-sim --script run.sim " + args);
}

// The integer after "key": inside the object named section ("" for the top level).
inline long long JsonInt(const std::string& json, const std::string& section, const std::string& key) {
  size_t from = 0;
  if (!section.empty()) {
    from = json.find("\"" + section + "\": ");
    if (from == std::string::npos) return -999999;
  }
  size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return -999999;
  return std::atoll(json.c_str() + at + key.size() + 4);
}

inline std::string JsonString(const std::string& json, const std::string& section, const std::string& key) {
  size_t from = section.empty() ? 0 : json.find("\"" + section + "\": ");
  size_t at = json.find("\"" + key + "\": \"", from);
  if (at == std::string::npos) return "<missing>";
  at += key.size() + 5;
  return json.substr(at, json.find('"', at) - at);
}
