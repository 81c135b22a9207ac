// Faults injected into every file the programs write: each writer replaces an existing good file in a full
// folder (a tiny tmpfs filled up) and in a read-only one, and must say so once, naming the file and the reason,
// exit as it should and leave the old file byte for byte; a program killed while writing leaves the old file
// or the new one, never a mix.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/demo_recorder.h"
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/screenshot.h"
#include "app/static_tables.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "render/framebuffer.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"

namespace {

namespace fs = std::filesystem;

const std::string kGood = "the good file from before\n";

enum class Fault { kFull, kReadOnly };

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder "faulty" in the working folder, over a file of kGood: a tmpfs of 64 KiB when the test may mount
// one (as root), filled up or remounted read-only; else, for read-only, a folder of mode 555. Unmounted and
// made writable again on destruction, whatever the test did.
class FaultyFolder {
 public:
  FaultyFolder(Fault fault, const std::string& file) : path_(fs::absolute("faulty").string()) {
    fs::create_directory(path_);
    mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_ && fault == Fault::kFull) {
      skip_ = std::string("no full folder: a tiny tmpfs cannot be mounted (") +
              (geteuid() != 0 ? "not root" : std::strerror(errno)) + ")";
      return;
    }
    if (!mounted_ && geteuid() == 0) {
      skip_ = "no read-only folder: root writes through mode 555, and no tmpfs could be mounted read-only";
      return;
    }
    WriteBytes(Path(file), kGood);
    if (fault == Fault::kFull) {
      Fill();
    } else if (mounted_) {
      if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
        skip_ = "the tmpfs cannot be remounted read-only: " + std::string(std::strerror(errno));
      }
    } else {
      chmod(path_.c_str(), 0555);
      madeReadOnly_ = true;
    }
  }
  ~FaultyFolder() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (madeReadOnly_) chmod(path_.c_str(), 0755);
  }
  FaultyFolder(const FaultyFolder&) = delete;
  FaultyFolder& operator=(const FaultyFolder&) = delete;

  const std::string& skip() const { return skip_; }
  const std::string& path() const { return path_; }
  std::string Path(const std::string& file) const { return path_ + "/" + file; }
  // What the system says of a write into this folder.
  std::string Reason(Fault fault) const {
    if (fault == Fault::kFull) return std::strerror(ENOSPC);
    return std::strerror(mounted_ ? EROFS : EACCES);
  }

 private:
  // Writes a filler until not one more byte fits.
  void Fill() {
    int fd = open(Path("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }

  std::string path_;
  bool mounted_ = false;
  bool madeReadOnly_ = false;
  std::string skip_;
};

struct Outcome {
  int exitCode = -1;    // the game's own in-process writers: -1 (the game goes on)
  std::string message;  // standard error, or the problem report
};

// The content every writer starts from, in the working folder: a level, its source, a texture pack.
void MakeContent() {
  fs::create_directories("content");
  fs::copy_file(std::string(TARSK_SOURCE_DIR) + "/assets/src/map.toml", "content/map.toml");
  fs::copy_file(std::string(TARSK_SOURCE_DIR) + "/assets/map.dat", "content/map.dat");
  fs::copy_file(std::string(TARSK_SOURCE_DIR) + "/assets/textures/texturepack.bin", "content/pack.bin");
  WriteBytes("content/one.sim", "2\n");
}

Outcome RunWriter(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run = RunProgram(program, args);
  return {run.exitCode, run.err};
}

Outcome EditBatch(const std::string& command) {
  WriteBytes("edit.script", "open content/map.toml\n" + command + "\n");
  return RunWriter("tarsk-edit", {"--batch", "edit.script"});
}

Outcome OneProblem() {
  Outcome o;
  for (const std::string& p : headless::Problems()) o.message += p + "\n";
  return o;
}

struct Writer {
  const char* what;
  const char* file;  // in the faulty folder
  int exitCode;
  std::function<Outcome(const FaultyFolder& folder, const std::string& path)> write;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"tarsk-level build", "out.dat", 1,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk-level", {"build", "content/map.toml", "-o", path});
       }},
      {"tarsk-level dump", "out.toml", 1,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk-level", {"dump", "content/map.dat", "-o", path});
       }},
      {"tarsk-texpack build", "pack.bin", 1,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk-texpack", {"build", "-o", path});
       }},
      {"tarsk-texpack unpack", "slot00.png", 1,
       [](auto& f, auto&) {
         return RunWriter("tarsk-texpack", {"unpack", "content/pack.bin", "-o", f.path()});
       }},
      {"tarsk-sim --state", "state.json", 2,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk-sim", {"--state", path});
       }},
      {"tarsk-sim --audio", "run.wav", 2,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk-sim", {"--script", "content/one.sim", "--audio", path});
       }},
      {"tarsk-sim --frames", "frame-000001.png", 2,
       [](auto& f, auto&) {
         return RunWriter("tarsk-sim", {"--script", "content/one.sim", "--frames", f.path(), "--frame-at", "1"});
       }},
      {"tarsk-edit save", "level.toml", 2,
       [](auto&, const std::string& path) { return EditBatch("save " + path); }},
      {"tarsk-edit build", "level.dat", 2,
       [](auto&, const std::string& path) { return EditBatch("build " + path); }},
      {"tarsk-edit texture save", "pack.bin", 2,
       [](auto&, const std::string& path) { return EditBatch("texture save " + path); }},
      {"tarsk --record", "play.dem", 1,
       [](auto&, const std::string& path) {
         return RunWriter("tarsk", {"--record", path});
       }},
      {"F12 screenshot", kScreenshotFileName, -1,
       [](auto& f, auto&) {
         headless::Reset();
         static Framebuffer frame;
         const fs::path back = fs::current_path();
         fs::current_path(f.path());
         TakeScreenshot(frame);
         fs::current_path(back);
         return OneProblem();
       }},
      {"F5 quick save", "quick.sav", -1,
       [](auto& f, auto&) {
         headless::Reset();
         auto engine = std::make_unique<Engine>();
         BuildStaticTables(*engine);
         BuildBuiltInLevel(engine->game);
         UseSaveFolder(engine->saves, f.path().c_str());
         QuickSave(*engine);
         return OneProblem();
       }},
  };
  return writers;
}

void CheckWriters(Fault fault) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    MakeContent();
    FaultyFolder folder(fault, w.file);
    if (!folder.skip().empty()) GTEST_SKIP() << folder.skip();
    const std::string path = folder.Path(w.file);
    Outcome o = w.write(folder, path);
    EXPECT_EQ(o.exitCode, w.exitCode) << o.message;
    // Said once, naming the file (the game's screenshot by its name in the working folder) and the reason.
    const std::string named = w.exitCode == -1 && std::string(w.file) == kScreenshotFileName ? w.file : path;
    EXPECT_NE(o.message.find(named), std::string::npos) << o.message;
    EXPECT_NE(o.message.find(folder.Reason(fault)), std::string::npos) << o.message;
    EXPECT_EQ(o.message.find(folder.Reason(fault)), o.message.rfind(folder.Reason(fault))) << o.message;
    EXPECT_EQ(ReadAll(path), kGood);
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
}

TEST(Faults, EveryWriterIntoAFullFolderSaysSoAndKeepsTheOldFile) { CheckWriters(Fault::kFull); }

TEST(Faults, EveryWriterIntoAReadOnlyFolderSaysSoAndKeepsTheOldFile) { CheckWriters(Fault::kReadOnly); }

TEST(Faults, TheControlsGoOnlyToStandardOutputAndAFailureThereIsSaid) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  ProgramRun run = RunProgram("tarsk", {"--controls"}, "/dev/full");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "tarsk: cannot write the controls to standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/tarsk")) << "only standard output is written";
}

TEST(Faults, ADemoIsWrittenBesideTheOldOneUntilTheGameEnds) {
  // A game killed while it records leaves the old demo as it was and the part file beside it.
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes("play.dem", kGood);
  const char* args[] = {"tarsk"};
  platform::SetCommandLineFromArgs(1, args);
  auto recorder = std::make_unique<DemoRecorder>();
  const char* error = nullptr;
  ASSERT_TRUE(StartDemoRecording(*recorder, "play.dem", ProjectFileEffect::kNone, &error)) << error;
  RecordDemoPass(*recorder, InputSample{}, 1, 60);
  EXPECT_EQ(ReadAll("play.dem"), kGood);
  EXPECT_TRUE(fs::exists("play.dem.part"));
  FinishDemoRecording(*recorder);
  EXPECT_NE(ReadAll("play.dem"), kGood);
  EXPECT_EQ(ReadAll("play.dem").rfind("TARSKDEM", 0), 0u);
  EXPECT_FALSE(fs::exists("play.dem.part"));
}

TEST(Faults, ALevelBuildKilledWhileWritingLeavesTheOldFileOrTheNewOne) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  MakeContent();
  // The old output is another level's build; the new one this source's.
  ASSERT_EQ(RunWriter("tarsk-level", {"build", "content/map.toml", "-o", "new.dat"}).exitCode, 0);
  WriteBytes("cellar.toml", ReadAll(std::string(TARSK_SOURCE_DIR) + "/assets/src/cellar.toml"));
  ASSERT_EQ(RunWriter("tarsk-level", {"build", "cellar.toml", "-o", "out.dat"}).exitCode, 0);
  const std::string oldBytes = ReadAll("out.dat");
  const std::string newBytes = ReadAll("new.dat");
  ASSERT_NE(oldBytes, newBytes);
  const std::string program = ProgramPath("tarsk-level");
  // Kills land anywhere from before the start to after the end of a whole build.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunWriter("tarsk-level", {"build", "content/map.toml", "-o", "timed.dat"}).exitCode, 0);
  const auto wholeUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const auto latest = static_cast<useconds_t>(wholeUs.count() * 3 / 2 + 100);
  std::mt19937 random(34);
  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    WriteBytes("out.dat", oldBytes);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(program.c_str(), program.c_str(), "build", "content/map.toml", "-o", "out.dat", nullptr);
      _exit(127);
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, latest)(random));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = ReadAll("out.dat");
    ASSERT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": " << now.size() << " bytes";
    (now == oldBytes ? sawOld : sawNew) += 1;
    std::remove("out.dat.part");
  }
  // Kills both before and after the rename, or the loop did not test the window at all.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
