// tarsk-edit in a real window under Xvfb: a wall painted with the mouse, undone, redone and saved with the
// keys; the saved source holds the wall when it should, and the 3D view panel shows, pixel for pixel, the
// frame the preview server renders of the same level from the same camera. Then the wall is moved with the
// select tool and the move undone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "tests/e2e_window.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/png_io.h"

namespace {

// Where the window's first layout puts cell (x, y) of the map: the map panel at (202, 22), its title bar
// (19) and padding (8), the map's first pan (8, 8), 16 pixels a cell; the centre of the cell.
int CellPixelX(int x) { return 202 + 8 + 8 + 16 * x + 8; }
int CellPixelY(int y) { return 22 + 19 + 8 + 8 + 16 * y + 8; }

// The grid character at (x, y) of a level source, or 0 when the file has no such grid row yet.
char SourceCell(const std::string& path, int x, int y) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && line != "grid = \"\"\"") {
  }
  for (int row = 0; std::getline(in, line); ++row) {
    if (row == y) return line.size() == 32 ? line[static_cast<size_t>(x)] : 0;
  }
  return 0;
}

// Polls the source until cell (x, y) reads want, at most timeoutMs; saves (Ctrl+S) before each look.
bool SourceCellBecomes(e2e::Desktop& d, const std::string& path, int x, int y, char want,
                       int timeoutMs = e2e::kWaitTimeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 300) {
    e2e::Tap(d, "ctrl+s");
    e2e::Pause(150);
    if (SourceCell(path, x, y) == want) return true;
  }
  return false;
}

// tarsk-edit started in dir with args, its layout in a config folder there and its autosaves in a state folder
// there, until its window has the focus.
bool StartEditor(e2e::Desktop& desktop, const std::string& dir, const std::vector<std::string>& args,
                 e2e::Program* editor, std::string* why) {
  std::vector<std::string> argv = {ProgramPath("tarsk-edit")};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::StartProgram(desktop, argv, dir, "^tarsk-edit$", "editor",
                           {"XDG_CONFIG_HOME=" + dir + "/config", "XDG_STATE_HOME=" + dir + "/state"}, editor,
                           why);
}

// Where the first layout shows the 3D view's picture: the view panel at (734, 22), its title bar and padding.
constexpr int kViewX = 734 + 8;
constexpr int kViewY = 22 + 19 + 8;
constexpr int kViewSlack = 12;  // pixels either way the look-up allows (a font or style of other metrics)

// True when the window's picture holds frame shown twice its size, nearest, where the view panel shows it.
bool ShowsFrameTwice(const std::vector<uint32_t>& shot, int w, int h, const std::vector<uint32_t>& frame) {
  for (int oy = std::max(0, kViewY - kViewSlack); oy <= kViewY + kViewSlack && oy + 2 * kScreenHeight <= h; ++oy) {
    for (int ox = std::max(0, kViewX - kViewSlack); ox <= kViewX + kViewSlack && ox + 2 * kScreenWidth <= w;
         ++ox) {
      bool same = true;
      for (int y = 0; y < 2 * kScreenHeight && same; ++y) {
        const uint32_t* row = &shot[static_cast<size_t>((oy + y) * w + ox)];
        const uint32_t* src = &frame[static_cast<size_t>((y / 2) * kScreenWidth)];
        for (int x = 0; x < 2 * kScreenWidth; ++x) {
          if ((row[x] & 0xFFFFFFu) != src[x / 2]) {
            same = false;
            break;
          }
        }
      }
      if (same) return true;
    }
  }
  return false;
}

// Each editor window case: the built editor, a working folder of its own and a desktop without a screen; the
// case is skipped, saying why, when either is missing.
class E2eWindowEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(ProgramPath("tarsk-edit").c_str(), X_OK) != 0) GTEST_SKIP() << "tarsk-edit is not built";
    ASSERT_TRUE(dir.ok());
    if (!desktop.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;
  }

  TempWorkDir dir;
  e2e::Desktop desktop;
  std::string why;
};

TEST_F(E2eWindowEdit, MouseAndKeyEditsAreSavedAndTheViewIsTheServersFrame) {
  // The level, and the server's frame of it with the wall at (6, 2) from the editor's first camera.
  {
    std::ofstream script("make.txt");
    script << "save level.toml\ncamera 160 160 0\nview before.png\ncell 6 2 1\nview expected.png\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::vector<uint32_t> before(kScreenPixels), expected(kScreenPixels);
  int fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng("before.png", before.data(), before.size(), &fw, &fh));
  ASSERT_TRUE(ReadPng("expected.png", expected.data(), expected.size(), &fw, &fh));
  const std::string level = dir.path() + "/level.toml";
  ASSERT_EQ(SourceCell(level, 6, 2), '.');

  e2e::Program editor;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;

  // The window is drawing once its view shows the level as it was opened; a click before that could land
  // before the panels exist.
  const std::string shotPath = dir.path() + "/window.png";
  std::vector<uint32_t> shot(2000 * 1200);
  auto viewShows = [&](const std::vector<uint32_t>& frame) {
    for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 500) {
      int w = 0, h = 0;
      if (e2e::OnWindow(desktop, &editor, {"import", "-window", "{window}", shotPath}) == 0 &&
          ReadPng(shotPath.c_str(), shot.data(), shot.size(), &w, &h) && ShowsFrameTwice(shot, w, h, frame)) {
        return true;
      }
      e2e::Pause(500);
    }
    return false;
  };
  e2e::OnWindow(desktop, &editor,
                {"xdotool", "mousemove", "--window", "{window}", "5", "850"});  // no map tooltip over the view
  ASSERT_TRUE(viewShows(before)) << "the view panel never showed the level (window picture in " << shotPath << ")";

  // Paint (the first tool, code 1) on cell (6, 2): press, hold, release.
  const std::string x = std::to_string(CellPixelX(6)), y = std::to_string(CellPixelY(2));
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", x, y});
  e2e::Pause(200);
  desktop.Run({"xdotool", "mousedown", "1"});
  e2e::Pause(200);
  desktop.Run({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(SourceCellBecomes(desktop, level, 6, 2, '#')) << "the painted wall was not saved";
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  e2e::Tap(desktop, "ctrl+z");
  ASSERT_TRUE(SourceCellBecomes(desktop, level, 6, 2, '.')) << "undo did not take the wall back";
  e2e::Tap(desktop, "ctrl+y");
  ASSERT_TRUE(SourceCellBecomes(desktop, level, 6, 2, '#')) << "redo did not bring the wall back";

  // The view panel, read from the window, shows the server's frame of the level with the wall.
  EXPECT_TRUE(viewShows(expected)) << "the view panel does not show the server's frame (window picture in "
                                   << shotPath << ")";

  // The select tool (the fifth of the tool panel at (16, 150)): a rectangle on the wall, dragged from inside to
  // (8, 4), moves it; one undo puts it back.
  // A step of the pointer is held for `hold` ms: the editor takes the pointer's place once a frame, so a press
  // and a move within one of its frames count as a press where the move ended. How long its frames are here is
  // not known: an attempt that moved nothing is made again with longer holds.
  auto drag = [&](int x0, int y0, int x1, int y1, int hold) {
    e2e::OnWindow(desktop, &editor,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(CellPixelX(x0)),
                   std::to_string(CellPixelY(y0))});
    e2e::Pause(hold);
    desktop.Run({"xdotool", "mousedown", "1"});
    e2e::Pause(hold);
    e2e::OnWindow(desktop, &editor,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(CellPixelX(x1)),
                   std::to_string(CellPixelY(y1))});
    e2e::Pause(hold);
    desktop.Run({"xdotool", "mouseup", "1"});
    e2e::Pause(hold);
  };
  constexpr int kMoveLookMs = 20000;  // how long the result of one attempt is looked for
  bool moved = false;
  for (int hold = 200; hold <= 5000 && !moved; hold *= 3) {
    e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "16", "150"});
    e2e::Pause(hold);
    desktop.Run({"xdotool", "click", "1"});
    drag(6, 2, 6, 2, hold);
    drag(6, 2, 8, 4, hold);
    moved = SourceCellBecomes(desktop, level, 8, 4, '#', kMoveLookMs);
  }
  ASSERT_TRUE(moved) << "the selected rectangle did not move";
  EXPECT_EQ(SourceCell(level, 6, 2), '.');
  e2e::Tap(desktop, "ctrl+z");
  ASSERT_TRUE(SourceCellBecomes(desktop, level, 6, 2, '#')) << "one undo did not take the move back";
  EXPECT_EQ(SourceCell(level, 8, 4), '.');

  // Closing the window of a saved level quits at once; the layout went to the config folder, not here.
  e2e::Tap(desktop, "alt+F4");
  int code = -1;
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the editor did not quit";
  EXPECT_EQ(code, 0);
  EXPECT_NE(access("imgui.ini", F_OK), 0);
  EXPECT_EQ(access("config/tarsk/tarsk-edit.ini", F_OK), 0);
}

// Polls the saved source (Ctrl+S before each look) until it holds text.
bool SourceGets(e2e::Desktop& d, const std::string& path, const std::string& text) {
  for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 300) {
    e2e::Tap(d, "ctrl+s");
    e2e::Pause(150);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().find(text) != std::string::npos) return true;
  }
  return false;
}

// A light placed with the mouse in a dark dynamic level shows in the view as the server draws the saved level;
// the cutscene panel's scrubber, set to a tick, shows the server's frame of the cutscene at that tick.
TEST_F(E2eWindowEdit, ALightPlacedWithTheMouseShowsAndTheScrubberShowsTheCutscene) {
  {
    std::ofstream script("make.txt");
    script << "lighting mode=dynamic ambient=8 flashlight=off\nlightmap fill 0 0 0x202020\n"
              "text add \"Look\"\nevent add 0 show-caption 0 200\nevent add 0 move-camera 800 160 100\n"
              "event add 20 fade 8 40\nevent add 150 end\nsave level.toml\nview before.png\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::vector<uint32_t> before(kScreenPixels), expected(kScreenPixels);
  int fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng("before.png", before.data(), before.size(), &fw, &fh));
  const std::string level = dir.path() + "/level.toml";

  e2e::Program editor;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;
  const std::string shotPath = dir.path() + "/window.png";
  std::vector<uint32_t> shot(2000 * 1200);
  auto viewShows = [&](const std::vector<uint32_t>& frame) {
    for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 500) {
      int w = 0, h = 0;
      if (e2e::OnWindow(desktop, &editor, {"import", "-window", "{window}", shotPath}) == 0 &&
          ReadPng(shotPath.c_str(), shot.data(), shot.size(), &w, &h) && ShowsFrameTwice(shot, w, h, frame)) {
        return true;
      }
      e2e::Pause(500);
    }
    return false;
  };
  auto click = [&](int x, int y, const char* modifier = nullptr) {
    e2e::OnWindow(desktop, &editor,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(x), std::to_string(y)});
    e2e::Pause(200);
    if (modifier != nullptr) e2e::KeyDown(desktop, modifier);
    desktop.Run({"xdotool", "mousedown", "1"});
    e2e::Pause(200);
    desktop.Run({"xdotool", "mouseup", "1"});
    if (modifier != nullptr) e2e::KeyUp(desktop, modifier);
    e2e::Pause(200);
  };
  auto serverFrame = [&](const std::string& viewLine) {
    std::ofstream script("expect.txt");
    script << "open level.toml\n" << viewLine << "\n";
    script.close();
    ProgramRun run = RunProgram("tarsk-edit", {"--batch", "expect.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadPng("expected.png", expected.data(), expected.size(), &fw, &fh));
  };
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  ASSERT_TRUE(viewShows(before)) << "the view panel never showed the level (window picture in " << shotPath << ")";

  // The light tool (the ninth of the tool panel), then a click on cell (5, 2), ahead of the camera.
  click(16, 242);
  click(CellPixelX(5), CellPixelY(2));
  ASSERT_TRUE(SourceGets(desktop, level, "[[light]]")) << "the light placed with the mouse was not saved";
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  serverFrame("view expected.png");
  EXPECT_FALSE(std::equal(before.begin(), before.end(), expected.begin())) << "the light changes nothing";
  EXPECT_TRUE(viewShows(expected)) << "the view does not show the light (window picture in " << shotPath << ")";

  // The scrubber: "view at tick" in the cutscene panel at (986, 584), then Ctrl+click on its slider to type 60.
  click(986 + 8 + 9, 584 + 19 + 8 + 23 + 9);
  click(1250, 584 + 19 + 8 + 23 + 9, "ctrl");
  desktop.Run({"xdotool", "type", "--delay", "50", "60"});
  e2e::Tap(desktop, "Return");
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  serverFrame("view expected.png tick=60");
  EXPECT_TRUE(viewShows(expected)) << "the view does not show the cutscene at tick 60 (window picture in "
                                   << shotPath << ")";

  kill(editor.pid, SIGTERM);
  int code = -1;
  EXPECT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the editor did not end";
}

// What is unsaved is asked for before New and Open throw it away (Escape keeps it, D discards it), a level
// opened over another keeps nothing of the other's selection, and Quit -> Save of a level opened from a .dat
// saves it under a name and quits.
TEST_F(E2eWindowEdit, UnsavedChangesAreAskedForAndAnOpenedLevelKeepsNothingOfTheOld) {
  {
    std::ofstream script("make.txt");
    script << "entity add enemy 288 288\nsave a.toml\ncamera 160 160 0\nview before.png\n"
              "new\nentity add health 480 480\nsave b.toml\nbuild c.dat\ncamera 160 160 0\nview c.png\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::vector<uint32_t> before(kScreenPixels), cView(kScreenPixels);
  int fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng("before.png", before.data(), before.size(), &fw, &fh));
  ASSERT_TRUE(ReadPng("c.png", cView.data(), cView.size(), &fw, &fh));
  const std::string a = dir.path() + "/a.toml", b = dir.path() + "/b.toml";

  auto start = [&](const std::string& levelFile, e2e::Program* editor) {
    ASSERT_TRUE(StartEditor(desktop, dir.path(), {levelFile}, editor, &why)) << why;
  };
  e2e::Program editor;
  start("a.toml", &editor);
  const std::string shotPath = dir.path() + "/window.png";
  std::vector<uint32_t> shot(2000 * 1200);
  // The panels exist once the view shows the level.
  auto viewShows = [&](const std::vector<uint32_t>& frame) {
    e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
    for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 500) {
      int w = 0, h = 0;
      if (e2e::OnWindow(desktop, &editor, {"import", "-window", "{window}", shotPath}) == 0 &&
          ReadPng(shotPath.c_str(), shot.data(), shot.size(), &w, &h) && ShowsFrameTwice(shot, w, h, frame)) {
        return true;
      }
      e2e::Pause(500);
    }
    return false;
  };
  ASSERT_TRUE(viewShows(before)) << "the view panel never showed the level (window picture in " << shotPath << ")";
  auto click = [&](int x, int y) {
    e2e::OnWindow(desktop, &editor,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(x), std::to_string(y)});
    e2e::Pause(200);
    desktop.Run({"xdotool", "mousedown", "1"});
    e2e::Pause(200);
    desktop.Run({"xdotool", "mouseup", "1"});
    e2e::Pause(200);
    e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  };
  auto typePath = [&](const std::string& path) {  // into the File dialog's field, which has the focus
    e2e::Pause(600);
    e2e::Tap(desktop, "ctrl+a");
    desktop.Run({"xdotool", "type", "--delay", "50", path});
    e2e::Tap(desktop, "Return");
    e2e::Pause(600);
  };

  // A wall painted, then Ctrl+N: Escape keeps the level and its change.
  click(CellPixelX(6), CellPixelY(2));
  e2e::Tap(desktop, "ctrl+n");
  e2e::Pause(600);
  e2e::Tap(desktop, "Escape");
  e2e::Pause(600);
  ASSERT_TRUE(SourceCellBecomes(desktop, a, 6, 2, '#')) << "New threw the unsaved wall away";

  // Another wall, then Ctrl+N: D discards it and starts a new level, saved by its first Ctrl+S as level.toml.
  click(CellPixelX(7), CellPixelY(2));
  e2e::Tap(desktop, "ctrl+n");
  e2e::Pause(600);
  e2e::Tap(desktop, "d");
  e2e::Pause(600);
  e2e::Tap(desktop, "ctrl+s");
  typePath("level.toml");
  EXPECT_EQ(SourceCell(dir.path() + "/level.toml", 6, 2), '.') << "no new level";
  EXPECT_EQ(SourceCell(a, 7, 2), '.') << "the discarded wall was saved";

  // a.toml again, its enemy selected (the select tool, then a click just above its foot); then b.toml: Delete
  // has nothing selected there, and b's entity stays.
  e2e::Tap(desktop, "ctrl+o");
  typePath("a.toml");
  click(16, 150);
  click(202 + 8 + 8 + 72, 22 + 19 + 8 + 8 + 70);
  e2e::Tap(desktop, "ctrl+o");
  typePath("b.toml");
  e2e::Tap(desktop, "Delete");
  e2e::Pause(600);
  click(16, 58);  // the paint tool
  click(CellPixelX(8), CellPixelY(2));
  ASSERT_TRUE(SourceCellBecomes(desktop, b, 8, 2, '#')) << "b.toml was not the level open";
  {
    std::ifstream in(b);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[[entity]]"), std::string::npos) << "the old selection deleted b's entity";
  }
  e2e::Tap(desktop, "alt+F4");
  int code = -1;
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the saved editor did not quit";
  EXPECT_EQ(code, 0);

  // c.dat, a wall, the window closed: Save (Enter) asks for a source's name, and once saved the editor quits.
  start("c.dat", &editor);
  ASSERT_TRUE(viewShows(cView)) << "the view panel never showed c.dat (window picture in " << shotPath << ")";
  click(CellPixelX(6), CellPixelY(3));
  e2e::Tap(desktop, "alt+F4");
  e2e::Pause(600);
  e2e::Tap(desktop, "Return");
  typePath("c.toml");
  code = -1;
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "Quit -> Save did not quit";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(SourceCell(dir.path() + "/c.toml", 6, 3), '#');
}

// The engine processes serving the editor with process id editor (their block is named after it).
std::vector<pid_t> ServersOf(pid_t editor) {
  const std::string marker = "--preview:tarsk-edit-" + std::to_string(editor) + "-";
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find(marker) != std::string::npos) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

bool BlockOf(pid_t editor) {
  const std::string prefix = "tarsk-edit-" + std::to_string(editor) + "-";
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST_F(E2eWindowEdit, AnEditorKilledLeavesNeitherServerNorBlock) {
  e2e::Program program;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {}, &program, &why)) << why;
  const pid_t editor = program.pid;
  // The window shows its first view: its server runs, and the block's name is already gone.
  bool serving = false;
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !serving; waited += 100) {
    serving = !ServersOf(editor).empty() && !BlockOf(editor);
    if (!serving) e2e::Pause(100);
  }
  ASSERT_TRUE(serving) << "no server for the editor, or its block is still named";

  kill(editor, SIGKILL);
  int code = 0;
  ASSERT_TRUE(desktop.WaitForExit(editor, e2e::kWaitTimeoutMs, &code));
  bool gone = false;
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !gone; waited += 100) {
    gone = ServersOf(editor).empty();
    if (!gone) e2e::Pause(100);
  }
  EXPECT_TRUE(gone) << "the server outlived the editor";
  EXPECT_FALSE(BlockOf(editor));
}

// The pixels of the window's picture in the box (x0, y0)-(x1, y1) that are the preview's outline colour
// (cyan), allowing for the blend at a line's edge.
int PreviewPixels(const std::vector<uint32_t>& shot, int w, int h, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) {
      const uint32_t p = shot[static_cast<size_t>(y * w + x)];
      if (((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) ++n;
    }
  }
  return n;
}

// Polls captures of the window until the box holds at least (or, with none, no) preview pixels.
bool PreviewShows(e2e::Desktop& desktop, e2e::Program* editor, int x0, int y0, int x1, int y1, bool some) {
  for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 300) {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    if (e2e::Capture(desktop, editor, false, &shot, &w, &h)) {
      const int n = PreviewPixels(shot, w, h, x0, y0, x1, y1);
      if (some ? n >= 100 : n == 0) return true;
    }
    e2e::Pause(300);
  }
  return false;
}

// While the rectangle tool's drag is held, the map shows the rectangle it will draw; let go, it is drawn and
// the preview is gone.
TEST_F(E2eWindowEdit, ADraggedRectangleIsShownBeforeItIsDrawn) {
  {
    std::ofstream script("make.txt");
    script << "save level.toml\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string level = dir.path() + "/level.toml";
  e2e::Program editor;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;
  auto moveTo = [&](int x, int y) {
    e2e::OnWindow(desktop, &editor,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(x), std::to_string(y)});
  };
  // The rectangle tool (the second of the tool panel); the box around the rectangle (4, 4)-(9, 7) on the map.
  const int bx0 = CellPixelX(4) - 8 - 4, by0 = CellPixelY(4) - 8 - 4;
  const int bx1 = CellPixelX(9) + 8 + 4, by1 = CellPixelY(7) + 8 + 4;
  ASSERT_TRUE(PreviewShows(desktop, &editor, bx0, by0, bx1, by1, false)) << "a preview before any drag";
  bool shown = false;
  for (int hold = 200; hold <= 5000 && !shown; hold *= 3) {
    moveTo(16, 81);
    e2e::Pause(hold);
    desktop.Run({"xdotool", "click", "1"});
    moveTo(CellPixelX(4), CellPixelY(4));
    e2e::Pause(hold);
    desktop.Run({"xdotool", "mousedown", "1"});
    e2e::Pause(hold);
    moveTo(CellPixelX(9), CellPixelY(7));
    shown = PreviewShows(desktop, &editor, bx0, by0, bx1, by1, true);
    desktop.Run({"xdotool", "mouseup", "1"});
    e2e::Pause(hold);
  }
  ASSERT_TRUE(shown) << "the dragged rectangle was never shown";
  ASSERT_TRUE(SourceCellBecomes(desktop, level, 6, 5, '#')) << "the rectangle was not drawn";
  moveTo(5, 850);
  EXPECT_TRUE(PreviewShows(desktop, &editor, bx0, by0, bx1, by1, false)) << "the preview stayed";
  kill(editor.pid, SIGTERM);
  int code = -1;
  EXPECT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the editor did not end";
}

// The autosaves in the state folder of a test's editor: its .toml files, as the editor looks for them. An
// autosave is written beside as FILE.part and renamed when whole; a kill before the rename leaves no autosave.
std::vector<std::string> Autosaves(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir + "/state/tarsk/autosave", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".toml") found.push_back(it->path().string());
  }
  return found;
}

// A wall painted and never saved is autosaved within a minute or so; the editor killed, the next start offers
// it (Enter recovers it) and a save writes the wall into the level, the autosave then gone.
TEST_F(E2eWindowEdit, AnAutosaveIsRecoveredAfterTheEditorIsKilled) {
  {
    std::ofstream script("make.txt");
    script << "save level.toml\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string level = dir.path() + "/level.toml";
  e2e::Program editor;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;

  // Paint on cell (6, 2) until the map took it (a press before the first frame may be lost); the unsaved wall
  // then reaches an autosave.
  bool autosaved = false;
  for (int waited = 0; waited < 3 * e2e::kWaitTimeoutMs && !autosaved; waited += 500) {
    if (waited % 5000 == 0) {
      e2e::OnWindow(desktop, &editor,
                    {"xdotool", "mousemove", "--window", "{window}", std::to_string(CellPixelX(6)),
                     std::to_string(CellPixelY(2))});
      e2e::Pause(200);
      desktop.Run({"xdotool", "mousedown", "1"});
      e2e::Pause(200);
      desktop.Run({"xdotool", "mouseup", "1"});
    }
    for (const std::string& file : Autosaves(dir.path())) autosaved = autosaved || SourceCell(file, 6, 2) == '#';
    if (!autosaved) e2e::Pause(500);
  }
  ASSERT_TRUE(autosaved) << "no autosave holds the wall";
  kill(editor.pid, SIGKILL);
  int code = 0;
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code));
  ASSERT_EQ(SourceCell(level, 6, 2), '.') << "the wall was saved without a save";

  // The next start: Enter recovers, Ctrl+S saves the level under its own name.
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;
  bool recovered = false;
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !recovered; waited += 600) {
    e2e::Tap(desktop, "Return");
    e2e::Pause(150);
    e2e::Tap(desktop, "ctrl+s");
    e2e::Pause(300);
    recovered = SourceCell(level, 6, 2) == '#';
  }
  ASSERT_TRUE(recovered) << "the autosave was not recovered and saved";
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !Autosaves(dir.path()).empty(); waited += 100)
    e2e::Pause(100);
  EXPECT_TRUE(Autosaves(dir.path()).empty()) << "the autosave stayed after the save";
  e2e::Tap(desktop, "alt+F4");
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the saved editor did not quit";
  EXPECT_EQ(code, 0);
}

// The yellow of a selection mark in the map's area of the first layout: how many such pixels, and how far the
// farthest is from their centre.
struct YellowMark {
  int count = 0;
  double cx = 0, cy = 0, spread = 0;
};
YellowMark YellowInMap(const std::vector<uint32_t>& shot, int w, int h) {
  constexpr int kX0 = 210, kY0 = 49, kX1 = 724, kY1 = 574;  // the map panel's content
  YellowMark m;
  std::vector<std::pair<int, int>> at;
  for (int y = kY0; y < std::min(h, kY1); ++y) {
    for (int x = kX0; x < std::min(w, kX1); ++x) {
      const uint32_t p = shot[static_cast<size_t>(y * w + x)];
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 60) at.emplace_back(x, y);
    }
  }
  m.count = static_cast<int>(at.size());
  for (const auto& [x, y] : at) {
    m.cx += x;
    m.cy += y;
  }
  if (m.count > 0) {
    m.cx /= m.count;
    m.cy /= m.count;
  }
  for (const auto& [x, y] : at) m.spread = std::max(m.spread, std::hypot(x - m.cx, y - m.cy));
  return m;
}

// A light inside a wall is a problem; a click on it in the Problems panel selects the light (its ring, not a
// cell's square) and pans the map so it stands in the middle.
TEST_F(E2eWindowEdit, AClickOnALightsProblemSelectsTheLightAndPansToIt) {
  {
    std::ofstream script("make.txt");
    script << "light add 2016 1056\nsave level.toml\nproblems\n";
  }
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_NE(made.out.find("warning: cell (31, 16): light 0 is inside a wall"), std::string::npos) << made.out;
  e2e::Program editor;
  ASSERT_TRUE(StartEditor(desktop, dir.path(), {"level.toml"}, &editor, &why)) << why;

  // The map's middle in the first layout: its content at (210, 49), 514 x 525 pixels.
  constexpr double kMiddleX = 210 + 514 / 2.0, kMiddleY = 49 + 525 / 2.0;
  YellowMark mark;
  bool centred = false;
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !centred; waited += 600) {
    // The first problem's line in the Problems panel at (202, 584), under its tabs.
    e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "260", "641"});
    e2e::Pause(200);
    desktop.Run({"xdotool", "mousedown", "1"});
    e2e::Pause(200);
    desktop.Run({"xdotool", "mouseup", "1"});
    e2e::Pause(200);
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    if (!e2e::Capture(desktop, &editor, false, &shot, &w, &h)) continue;
    mark = YellowInMap(shot, w, h);
    centred = mark.count >= 10 && std::abs(mark.cx - kMiddleX) < 4 && std::abs(mark.cy - kMiddleY) < 4;
  }
  ASSERT_TRUE(centred) << "no selection mark in the map's middle: " << mark.count << " yellow pixels about ("
                       << mark.cx << ", " << mark.cy << ")";
  EXPECT_LE(mark.spread, 11.0) << "the mark is a cell's square, not the light's ring";
  kill(editor.pid, SIGTERM);
  int code = -1;
  EXPECT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the editor did not end";
}

}  // namespace
