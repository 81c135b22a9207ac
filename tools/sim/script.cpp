// Parsing of tarsk-sim input scripts.
#include "tools/sim/script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/virtual_keys.h"

// Compares names exactly, upper and lower case included. UNFOCUSED is not looked up here:
// ParseSimScript takes it out first.
int SimKeyCode(const std::string& name) {
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.code;
  }
  return -1;
}

std::string SimKeyNameList() {
  std::string names;
  // Where the current line begins in names, so the width test measures that line alone: 90
  // characters plus a 7-letter name make 97 and start a new one.
  size_t lineStart = 0;
  for (const NamedKey& k : kNamedKeys) {
    // Lines of the help stay within 100 characters (two of indent).
    if (names.size() - lineStart + std::string(k.name).size() > 96) {
      names += "\n  ";
      lineStart = names.size();
    }
    names += std::string(k.name) + " ";
  }
  return names + "UNFOCUSED";
}

bool ParseSimScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    size_t hash = line.find('#');
    // Cut before the words are split, so a comment may also follow a step on its line.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string count;
    if (!(words >> count)) continue;  // blank or comment-only line
    char* end = nullptr;
    unsigned long passes = std::strtoul(count.c_str(), &end, 10);
    // The digit test refuses "-5", which strtoul would wrap round. A number too big for strtoul
    // comes back as its largest value and fails the upper limit, so errno is not needed. Zero
    // passes this test: RunScript then sets that step's keys but runs no pass.
    if (count.empty() || !std::isdigit(static_cast<unsigned char>(count[0])) || *end != '\0' ||
        passes > 100000000UL) {
      error = "line " + std::to_string(lineNumber) + ": '" + count + "' is not a pass count";
      return false;
    }
    ScriptStep step;
    step.passes = static_cast<uint32_t>(passes);
    std::string key;
    while (words >> key) {
      if (key == "UNFOCUSED") {
        step.unfocused = true;
        continue;
      }
      int code = SimKeyCode(key);
      if (code < 0) {
        error = "line " + std::to_string(lineNumber) + ": unknown key '" + key + "'";
        return false;
      }
      step.keys.push_back(code);
    }
    steps.push_back(step);
  }
  return true;
}
