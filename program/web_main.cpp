// The game in a browser: the controls file of the configuration folder (kept in the browser's storage), the
// launch options (a project file in the file store; the command line is the program's name alone), then the
// engine and its main loop, one pass per animation frame of the page. The preview server is not part of the
// browser build. The page's settings panel reads and writes the controls through the calls below, in the
// controls file's own format, by the same reader and writer as the file.
#include <cstdio>
#include <cstring>

#include "app/controls.h"
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "platform/platform.h"
#include "world/texture_atlas.h"

namespace {

Engine gEngine;  // the program's one engine state

// The controls file's text as the page last asked for it (WriteControls of the controls in force).
char gControlsText[2 * kMaxControlsFileBytes];

// Writes the controls in force into gControlsText; false when they do not fit.
bool FormatControls() {
  std::FILE* out = fmemopen(gControlsText, sizeof gControlsText, "w");
  if (out == nullptr) return false;
  WriteControls(gEngine.controls, out);
  const bool fits = std::ftell(out) < static_cast<long>(sizeof gControlsText);
  std::fclose(out);
  if (!fits) gControlsText[0] = '\0';
  return fits;
}

// Writes gControlsText as the configuration folder's controls file.
bool WriteControlsFile() {
  char path[4096];
  if (!platform::UserConfigPath(kControlsFileName, path, sizeof path)) return false;
  platform::File file;
  if (!platform::CreateFileForWrite(path, &file)) return false;
  const size_t length = std::strlen(gControlsText);
  const bool written = platform::WriteFile(file, gControlsText, length) == static_cast<int64_t>(length);
  platform::CloseFile(file);
  return written;
}

}  // namespace

extern "C" {

// The controls in force as the text of a controls file, for the page's settings panel (valid until the next
// call); empty when they cannot be written.
__attribute__((used)) const char* tarsk_web_controls_text() {
  FormatControls();
  return gControlsText;
}

// Applies the text of a controls file (UTF-8, NUL-terminated) to the defaults (fromDefaults = 1) or to the
// controls in force, puts the result in force at the next pass, and writes it as the controls file, which the
// browser keeps. A bad line changes nothing and is reported as one problem line "controls.cfg:LINE: reason".
// Returns 1 when the file was written.
__attribute__((used)) int tarsk_web_apply_controls(const char* text, int fromDefaults) {
  if (text == nullptr) return 0;
  Controls controls = fromDefaults != 0 ? DefaultControls() : gEngine.controls;
  ApplyControlsText(text, std::strlen(text), kControlsFileName, controls);
  gEngine.controls = controls;
  return FormatControls() && WriteControlsFile() ? 1 : 0;
}

// The path of the level in play, as the game loaded it; empty for the built-in level.
__attribute__((used)) const char* tarsk_web_level_path() { return gEngine.game.world.currentLevel.path; }

// The page wrote a texture pack where the game looks for it: applied at once when it is valid (slots it does
// not fill keep their textures); a refusal changes nothing and is reported. Returns 1 when applied.
__attribute__((used)) int tarsk_web_reload_textures() {
  return LoadTexturePack(gEngine.atlas, gEngine.textureStaging) != 0 ? 1 : 0;
}

}  // extern "C"

// The page's command line after the program's name: a published episode's first level.
int main(int argc, char** argv) {
  platform::SetCommandLineFromArgs(argc, argv);
  ReadControlsFile(gEngine.controls);
  UseUserSaveFolder(gEngine.saves);  // in the page's file store, kept in the browser's storage
  const char* error = nullptr;
  if (!LaunchEngine(gEngine, &error)) {
    platform::ReportProblem(error != nullptr ? error : "the game could not start");
    return 1;
  }
  MainLoop(gEngine);
}
