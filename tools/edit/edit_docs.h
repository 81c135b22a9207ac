// The editor's help text and man page, both made from the command table (edit_commands.h) and the window's
// key table, so a command or key is described in one place.
#pragma once

#include <string>

// The usage lines of tarsk-edit.
const char* EditUsage();
// The --help text after the usage: the commands of a batch script and the window's keys.
std::string EditHelpText();
// The man page tarsk-edit(1) in roff.
std::string EditManPage();

// One key of the window, for the help text and the man page (the window binds them from this table).
struct EditKeyInfo {
  const char* keys;
  const char* action;
};
extern const EditKeyInfo kEditKeys[];
extern const int kEditKeyCount;
