// tarsk-edit of each build: the Linux one, and the Windows one under wine when it is given (TARSK_WINDOWS_BIN).
// The Windows editor's batches write, byte for byte, what the Linux editor's same batches write. In a window, on
// either build, quick clicks and quick key taps (as xdotool sends them: no hold at all) paint a wall, undo, redo
// and save it, the view panel shows the server's frame, and an editor killed outright leaves neither its
// preview server nor the shared block behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "tests/e2e_window.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/png_io.h"
#include "world/texture_atlas.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = TARSK_SOURCE_DIR;

// The launch of build b with its editor, or why there is none (*skip: the test skips; else it fails).
bool EditorLaunch(e2e::Build b, e2e::Launch* launch, std::string* why, bool* skip) {
  const e2e::Readiness ready = e2e::LaunchOf(b, launch, why);
  *skip = ready == e2e::Readiness::kAbsent;
  if (ready != e2e::Readiness::kReady) return false;
  const std::string editor = launch->binDir + "/tarsk-edit" + launch->suffix;
  if (::access(editor.c_str(), R_OK) != 0) {
    *why = editor + " is not built";
    *skip = b == e2e::Build::kLinux;  // the Windows build always has its editor
    return false;
  }
  return true;
}

// Runs argv in folder dir without a display, env (NAME=VALUE) over the environment; its exit code (-1 when it
// did not end normally), standard output and error into dir/NAME.out.
int RunIn(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& name) {
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const std::string out = dir + "/" + name + ".out";
    std::FILE* f = std::fopen(out.c_str(), "w");
    if (f == nullptr || chdir(dir.c_str()) != 0 || dup2(fileno(f), 1) < 0 || dup2(fileno(f), 2) < 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The files of a folder (not the runs' .out files) with their bytes, by name.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".out") continue;
    files.emplace_back(entry.path().filename().string(), ReadAll(entry.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class EditBatchOfBuild : public ::testing::TestWithParam<e2e::Build> {};

// The batches of the editor's own tests, each in a folder of its own for either editor: an edited episode level
// lit and viewed, a new level with lights, a lightmap and a cutscene viewed in every lighting mode and at ticks
// of the cutscene, and an imported texture; every view, level, source and pack they write is the same file.
TEST_P(EditBatchOfBuild, TheWindowsEditorsBatchesWriteTheLinuxEditorsFiles) {
  e2e::Launch launch;
  std::string why;
  bool skip = false;
  if (!EditorLaunch(GetParam(), &launch, &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<uint32_t> checks(kTextureTexels);
  for (int i = 0; i < kTextureTexels; ++i)
    checks[static_cast<size_t>(i)] = (i % 128 < 64) != (i / 128 < 64) ? 0x2040E0u : 0xF0F0F0u;
  const struct {
    const char* name;
    const char* script;
    bool episodeLevel;  // opened on the episode's first level source
  } kBatches[] = {
      {"edits",
       "cell 6 14 7\nrect 8 16 9 16 12\nentity add enemy 500 980\ncamera 160 992 10\n"
       "view edited.png mode=2 phase=5\nview plain.png mode=0\nbuild edited.dat\nsave edited.toml\n",
       true},
      {"scene",
       "rect 6 4 6 12 1\ncell 9 9 3\n"
       "light add 400 300 radius=300 intensity=220 colour=0xFF8040\n"
       "light add 500 600 radius=250 type=pulse flicker=on colour=0x40FF40\n"
       "lighting mode=baked ambient=30 flashlight=off\n"
       "lightmap fill 0 0 0x303848\nlightmap rect 2 2 5 5 0x806040\n"
       "text add \"Где-то\\nздесь\"\nevent add 0 show-caption 0 30\n"
       "event add 0 move-camera 300 500 40\nevent add 10 turn-camera 128 20\n"
       "event add 30 fade 12 20\nevent add 80 end\ncutscene autostart on\ncamera 200 400 20\n"
       "view off.png mode=0\nview baked.png mode=1 phase=7\nview dynamic.png mode=2 phase=7\n"
       "view t1.png mode=0 tick=1\nview t25.png mode=0 tick=25\nview t60.png mode=0 tick=60\n"
       "build scene.dat\nsave scene.toml\n",
       false},
      {"textures",
       "camera 160 160 20\nview before.png\ntexture import 1 checks.png\nview after.png\n"
       "texture save pack.bin\nbuild level.dat\n",
       false},
  };
  const std::string episode = kSource + "/assets/src/map.toml";
  for (const auto& batch : kBatches) {
    SCOPED_TRACE(batch.name);
    std::vector<std::vector<std::pair<std::string, std::string>>> written;
    for (const bool windows : {false, true}) {
      const std::string folder = dir.path() + "/" + batch.name + (windows ? "-windows" : "-linux");
      fs::create_directories(folder);
      std::ofstream(folder + "/script.txt") << batch.script;
      ASSERT_TRUE(WritePng((folder + "/checks.png").c_str(), checks.data(), kTextureSize, kTextureSize));
      std::vector<std::string> args = {"--batch", "script.txt"};
      if (batch.episodeLevel) args.push_back(windows ? "Z:" + episode : episode);
      const std::vector<std::string> argv = windows ? e2e::Command(launch, "tarsk-edit", args)
                                                    : e2e::Command(e2e::LinuxLaunch(), "tarsk-edit", args);
      const int code = RunIn(folder, argv, windows ? launch.env : std::vector<std::string>{}, "batch");
      // The batch ran without a display, and so did the wine server it started: a window program started in
      // the prefix while that server lingers would find no desktop to make its window on. Wait for it to end.
      if (windows) RunIn(folder, {"wineserver", "-w"}, launch.env, "wineserver");
      ASSERT_EQ(code, 0) << (windows ? "the Windows" : "the Linux")
                         << " editor: " << ReadAll(folder + "/batch.out");
      written.push_back(FilesOf(folder));
    }
    ASSERT_EQ(written[0].size(), written[1].size());
    for (size_t i = 0; i < written[0].size(); ++i) {
      EXPECT_EQ(written[1][i].first, written[0][i].first);
      EXPECT_TRUE(written[1][i].second == written[0][i].second)
          << written[0][i].first << " differs between the Linux and the Windows editor";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, EditBatchOfBuild, ::testing::Values(e2e::Build::kWine),
                         [](const ::testing::TestParamInfo<e2e::Build>& build) {
                           return e2e::BuildName(build.param);
                         });

// ---- The window ----

// Where the window's first layout puts cell (x, y) of the map: the map panel at (202, 22), its title bar
// (19) and padding (8), the map's first pan (8, 8), 16 pixels a cell; the centre of the cell.
int CellPixelX(int x) { return 202 + 8 + 8 + 16 * x + 8; }
int CellPixelY(int y) { return 22 + 19 + 8 + 8 + 16 * y + 8; }
// The menu bar's Edit menu and its first item, Undo.
constexpr int kEditMenuX = 60, kEditMenuY = 10;
constexpr int kUndoItemX = 80, kUndoItemY = 32;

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

// Polls the source, without pressing anything, until cell (x, y) reads want.
bool SourceCellIs(const std::string& path, int x, int y, char want) {
  for (int waited = 0; waited < e2e::kWaitTimeoutMs; waited += 200) {
    if (SourceCell(path, x, y) == want) return true;
    e2e::Pause(200);
  }
  return false;
}

// A key chord typed as xdotool types it: every key down, then up, with no hold.
void QuickKey(e2e::Desktop& d, const std::string& keys) { d.Run({"xdotool", "key", keys}); }
// A click with no hold at (x, y) of the program's window.
void QuickClick(e2e::Desktop& d, e2e::Program* p, int x, int y) {
  e2e::OnWindow(d, p, {"xdotool", "mousemove", "--window", "{window}", std::to_string(x), std::to_string(y)});
  e2e::Pause(500);  // the editor has taken the pointer's place before the press
  d.Run({"xdotool", "click", "1"});
}

// Where the first layout shows the 3D view's picture: the view panel at (734, 22), its title bar and padding.
constexpr int kViewX = 734 + 8;
constexpr int kViewY = 22 + 19 + 8;
constexpr int kViewSlack = 12;  // pixels either way the look-up allows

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

// The preview servers running in folder dir (their working folder, the editor's): pid and block name.
std::vector<std::pair<pid_t, std::string>> ServersIn(const std::string& dir) {
  std::vector<std::pair<pid_t, std::string>> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = ReadAll(entry.path().string() + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    const size_t at = cmdline.find("--preview:");
    if (at == std::string::npos || fs::read_symlink(entry.path() / "cwd", ignored) != fs::path(dir)) continue;
    std::string block = cmdline.substr(at + 10);
    block.erase(block.find_last_not_of(' ') + 1);
    found.emplace_back(static_cast<pid_t>(std::stoi(name)), block);
  }
  return found;
}

class E2eEditWindow : public ::testing::TestWithParam<e2e::Build> {};

TEST_P(E2eEditWindow, QuickClicksAndTapsEditTheLevelAndAKilledEditorLeavesNothing) {
  e2e::Launch launch;
  std::string why;
  bool skip = false;
  if (!EditorLaunch(GetParam(), &launch, &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  e2e::Desktop desktop;
  if (!desktop.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;

  // The level, and the server's frame of it with the wall at (6, 2) from the editor's first camera, by the
  // Linux editor.
  std::ofstream("make.txt")
      << "save level.toml\ncamera 160 160 0\nview before.png\ncell 6 2 1\nview expected.png\n";
  ProgramRun made = RunProgram("tarsk-edit", {"--batch", "make.txt"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::vector<uint32_t> before(kScreenPixels), expected(kScreenPixels);
  int fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng("before.png", before.data(), before.size(), &fw, &fh));
  ASSERT_TRUE(ReadPng("expected.png", expected.data(), expected.size(), &fw, &fh));
  const std::string level = dir.path() + "/level.toml";
  ASSERT_EQ(SourceCell(level, 6, 2), '.');

  e2e::Program editor;
  std::vector<std::string> env = launch.env;
  env.push_back("XDG_CONFIG_HOME=" + dir.path() + "/config");
  ASSERT_TRUE(e2e::StartProgram(desktop, e2e::Command(launch, "tarsk-edit", {"level.toml"}), dir.path(),
                                "^tarsk-edit$", "editor", env, &editor, &why))
      << why;

  // The window draws once its view shows the level as it was opened.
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
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  ASSERT_TRUE(viewShows(before)) << "the view panel never showed the level (window picture in " << shotPath << ")";

  // A quick click paints (the first tool, code 1) on cell (6, 2); a quick Ctrl+S saves it.
  QuickClick(desktop, &editor, CellPixelX(6), CellPixelY(2));
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  e2e::Pause(300);
  QuickKey(desktop, "ctrl+s");
  ASSERT_TRUE(SourceCellIs(level, 6, 2, '#')) << "a quick click and a quick Ctrl+S did not save the wall";
  // Quick taps: undo, save; redo, save.
  QuickKey(desktop, "ctrl+z");
  QuickKey(desktop, "ctrl+s");
  ASSERT_TRUE(SourceCellIs(level, 6, 2, '.')) << "a quick Ctrl+Z did not take the wall back";
  QuickKey(desktop, "ctrl+y");
  QuickKey(desktop, "ctrl+s");
  ASSERT_TRUE(SourceCellIs(level, 6, 2, '#')) << "a quick Ctrl+Y did not bring the wall back";
  // A quick click on a menu and one on its item: Edit, Undo.
  QuickClick(desktop, &editor, kEditMenuX, kEditMenuY);
  QuickClick(desktop, &editor, kUndoItemX, kUndoItemY);
  e2e::OnWindow(desktop, &editor, {"xdotool", "mousemove", "--window", "{window}", "5", "850"});
  e2e::Pause(300);
  QuickKey(desktop, "ctrl+s");
  ASSERT_TRUE(SourceCellIs(level, 6, 2, '.')) << "quick clicks on Edit and Undo did not take the wall back";
  QuickKey(desktop, "ctrl+y");
  QuickKey(desktop, "ctrl+s");
  ASSERT_TRUE(SourceCellIs(level, 6, 2, '#'));

  // The view panel, read from the window, shows the server's frame of the level with the wall.
  EXPECT_TRUE(viewShows(expected)) << "the view panel does not show the server's frame (window picture in "
                                   << shotPath << ")";

  // Killed outright, the editor leaves no server: it sees the editor gone and ends; and no block: a server
  // started on its name finds none and ends with 2.
  const std::vector<std::pair<pid_t, std::string>> servers = ServersIn(dir.path());
  ASSERT_EQ(servers.size(), 1u) << "not the one preview server of the editor";
  ASSERT_EQ(::kill(editor.pid, SIGKILL), 0);
  int code = 0;
  ASSERT_TRUE(desktop.WaitForExit(editor.pid, e2e::kWaitTimeoutMs, &code)) << "the killed editor did not end";
  bool serverGone = false;
  for (int waited = 0; waited < e2e::kWaitTimeoutMs && !serverGone; waited += 200) {
    serverGone = ServersIn(dir.path()).empty();
    if (!serverGone) e2e::Pause(200);
  }
  EXPECT_TRUE(serverGone) << "the preview server outlived its killed editor";
  const int again =
      RunIn(dir.path(), e2e::Command(launch, "tarsk", {"--preview:" + servers[0].second}), launch.env, "again");
  EXPECT_EQ(again, 2) << "a server found the block " << servers[0].second << " of the killed editor";
}

INSTANTIATE_TEST_SUITE_P(Desktop, E2eEditWindow, ::testing::Values(e2e::Build::kLinux, e2e::Build::kWine),
                         [](const ::testing::TestParamInfo<e2e::Build>& build) {
                           return e2e::BuildName(build.param);
                         });

}  // namespace
