// The list of the level rules in docs/level-format.md, written from the rule table.
#pragma once

#include <string>

// A markdown table of every rule a level file is checked against, in the loader's order: the record, the
// limits and the message (with N, V, D and (X, Y) for the fault's numbers).
std::string LevelRulesMarkdown();
