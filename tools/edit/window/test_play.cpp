// Test-play: a scratch folder with the level and its content, and the game started in it.
#include "tools/edit/window/test_play.h"

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Copies only the .dat files and the textures and sounds entries, so whatever else lies beside the
// level stays out of the scratch folder. An empty or missing source still leaves the target folder
// created, since the level file is written into it later.
void CopyContent(const fs::path& from, const fs::path& to) {
  std::error_code ignored;
  fs::create_directories(to, ignored);
  if (from.empty() || !fs::is_directory(from)) return;
  for (const auto& entry : fs::directory_iterator(from, ignored)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".dat" || name == "textures" || name == "sounds") {
      fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
               ignored);
    }
  }
}

}  // namespace

void TestPlay(EditorCommands& c, std::vector<TestGame>& games, bool fromCamera, bool cutscene) {
  // A copy, so the autostart flag and the moved start below never reach the level being edited.
  EditorModel play = c.session->model;
  if (cutscene) {
    if (play.level.events.empty()) {
      c.status = "cannot test-play the cutscene: the script has no events";
      return;
    }
    play.level.scriptFlags |= kScriptFlagAutostart;
  }
  if (fromCamera) {
    // The shift turns world units into a cell index, dropping the position within the cell.
    play.level.startX = static_cast<uint16_t>(play.camera.x >> kCellShift);
    play.level.startY = static_cast<uint16_t>(play.camera.y >> kCellShift);
    play.level.startAngle = static_cast<uint16_t>(play.camera.angle);
  }
  LevelProblem refusal;
  // Checked after the changes above, so a camera standing where the level cannot start is judged
  // too.
  if (!CheckWithEngine(play, &refusal)) {
    c.status = "cannot test-play: " + refusal.text;
    return;
  }
  char folder[4096];
  if (!platform::MakeScratchFolder("tarsk-edit-play", folder, sizeof folder)) {
    c.status = "cannot test-play: no scratch folder";
    return;
  }
  const fs::path scratch = folder;
  const std::string content = LevelContentFolder(play);
  CopyContent(content, scratch / "assets");
  // Must follow CopyContent, which overwrites existing files and would put the saved pack back
  // over the edited one.
  if (c.session->view.texturesEdited) {  // the imported textures, saved or not
    std::string why;
    SaveTexturePack(c.session->view, content, (scratch / "assets" / "textures" / "texturepack.bin").string(),
                    &why);
  }
  const std::vector<uint8_t> bytes = LevelFileBytes(play);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the game starts.
  std::ofstream((scratch / "assets" / "edit-play.dat").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string engine =
      c.session->view.enginePath.empty() ? EngineBesideThisProgram() : c.session->view.enginePath;
  platform::ChildProcess game;
  const char* why = nullptr;
  if (!platform::StartChildProcessIn(engine.c_str(), "edit-play.dat", scratch.string().c_str(), &game, &why)) {
    // No TestGame entry will hold this folder, so ReapTestGames would never remove it.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    c.status = std::string("cannot test-play: ") + why;
    return;
  }
  // From here the entry keeps the folder until ReapTestGames sees the game end.
  games.push_back(TestGame{game, scratch});
  c.status = "test-play started in " + scratch.string();
}

void ReapTestGames(std::vector<TestGame>& games) {
  for (auto it = games.begin(); it != games.end();) {
    int exitCode = 0;
    if (platform::ChildProcessEnded(&it->game, false, &exitCode)) {
      std::error_code ignored;
      fs::remove_all(it->folder, ignored);
      // erase returns the entry after the removed one, so only the other branch advances.
      it = games.erase(it);
    } else {
      ++it;
    }
  }
}
