// The editor's window: the map, the tools, the panels and the live 3D view, on Dear ImGui and a window back end.
// Every edit it makes is a command line of the command layer.
#pragma once

#include <string>

struct EditSession;

// Opens the window (with levelPath opened when it is not empty) and runs until the user quits. Returns the
// exit status.
int RunEditWindow(EditSession& session, const std::string& levelPath);
