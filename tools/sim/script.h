// The input script of tarsk-sim: lines "N KEY KEY ..." — for the next N passes these keys are down and every
// other key is up. '#' starts a comment. UNFOCUSED takes the window out of the foreground for those passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptStep {
  uint32_t passes = 0;
  std::vector<int> keys;  // virtual-key codes held down
  bool unfocused = false;
};

// Parses script text. On failure returns false and sets error to "LINE: reason".
bool ParseSimScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Virtual-key code of a script key name, or -1 when the name is unknown.
int SimKeyCode(const std::string& name);

// Every name a script step may hold, separated by spaces, UNFOCUSED last (for the help), in lines of at most
// 98 characters joined by a newline and two spaces.
std::string SimKeyNameList();
