#include "tools/edit/window/edit_window.h"
int RunEditWindow(EditSession&, const std::string&) { return 2; }
