// tarsk-edit: the level editor. With a window (tools/edit/window) by default; with --batch SCRIPT the same
// commands run from a text file without one.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/usage.h"
#include "tools/common/tool_usage.h"
#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_docs.h"
#include "tools/edit/window/edit_window.h"

namespace {

// Reads the command line, makes a new level in a session, and hands the session to the window or,
// with a script, to the batch runner. Wrong arguments end in Usage before any session exists.
int Usage(const std::string& problem) { return FailUsage("tarsk-edit", problem); }

}  // namespace

int main(int argc, char** argv) {
  const std::string help = EditHelpText();
  int exitCode = 0;
  if (argc >= 2 && AnswerHelpOrVersion(argv[1], "tarsk-edit", EditUsage(), help.c_str(), &exitCode))
    return exitCode;
  std::string script, level;
  for (int i = 1; i < argc; ++i) {
    // A second --batch, or one with no word after it, falls through to the unknown argument error.
    if (std::strcmp(argv[i], "--batch") == 0 && i + 1 < argc && script.empty()) {
      script = argv[++i];
    } else if (argv[i][0] != '-' && level.empty()) {
      level = argv[i];
    } else {
      return Usage(std::string("unknown argument \"") + argv[i] + "\"");
    }
  }
  auto session = std::make_unique<EditSession>();
  NewLevel(session->model);
  // The window opens the level itself and stops the live view when it closes; only the batch path
  // does both here.
  if (script.empty()) return RunEditWindow(*session, level);
  if (!level.empty()) {
    std::string why;
    if (!OpenLevel(session->model, level, &why)) {
      std::fprintf(stderr, "tarsk-edit: %s\n", why.c_str());
      return 2;
    }
  }
  const int code = RunEditBatch(*session, script, stdout, stderr);
  StopLiveView(session->view);
  return code;
}
