// The shared POSIX layer (content paths, files, the command line, shared memory, process watch) and
// the headless controls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/temp_workdir.h"

namespace {

namespace fs = std::filesystem;

// A temporary directory that is also the working directory while a test runs. Every file holds its own
// relative path as text, so a read shows which file was opened.
class ContentPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarsk-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    oldCwd_ = fs::current_path();
    fs::current_path(root_);
    for (const char* file : {"assets/map.dat", "assets/textures/texturepack.bin", "Mixed/Case.TXT", "plain",
                             "dup/Name.dat", "dup/name.dat"}) {
      fs::create_directories(fs::path(file).parent_path().empty() ? "." : fs::path(file).parent_path());
      std::ofstream(file) << file;
    }
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    fs::remove_all(root_);
  }

  // The whole content of the file OpenContentFile finds for path, or "<none>".
  static std::string ReadContent(const char* path) {
    platform::File file;
    if (!platform::OpenContentFile(path, &file)) return "<none>";
    char buffer[256] = {};
    int64_t size = platform::FileSize(file);
    int64_t got = platform::ReadFile(file, buffer, sizeof buffer - 1);
    platform::CloseFile(file);
    EXPECT_EQ(got, size);
    return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
  }

  std::string root_;
  fs::path oldCwd_;
};

TEST_F(ContentPathTest, ResolvesExactBackslashAndCaseInsensitivePaths) {
  struct Case {
    const char* path;
    const char* found;  // nullptr: nothing matches
  };
  const Case cases[] = {
      {"assets/map.dat", "assets/map.dat"},
      {"assets\\map.dat", "assets/map.dat"},
      {"ASSETS\\Textures\\TexturePack.BIN", "assets/textures/texturepack.bin"},
      {"mixed\\case.txt", "Mixed/Case.TXT"},
      {"PLAIN", "plain"},
      {".\\ASSETS\\\\MAP.DAT", "./assets/map.dat"},
      {"dup\\NAME.DAT", "dup/Name.dat"},  // two matches: the smallest name by byte order
      {"assets\\missing.dat", nullptr},
      {"missing\\map.dat", nullptr},
      {"plain\\map.dat", nullptr},  // a component that is a file, not a directory
      {"assets", nullptr},          // a directory is never a content file
      {"Assets\\", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char out[512];
    bool ok = platform::ResolveContentPath(c.path, out, sizeof out);
    EXPECT_EQ(ok, c.found != nullptr);
    if (c.found != nullptr) {
      EXPECT_STREQ(out, c.found);
      EXPECT_EQ(ReadContent(c.path), fs::path(c.found).lexically_normal().string());
    } else {
      EXPECT_EQ(ReadContent(c.path), "<none>");
    }
  }
}

TEST_F(ContentPathTest, AbsolutePathsAndSmallOutputBuffers) {
  std::string absolute = root_ + "\\ASSETS\\MAP.DAT";
  char out[512];
  ASSERT_TRUE(platform::ResolveContentPath(absolute.c_str(), out, sizeof out));
  EXPECT_EQ(std::string(out), root_ + "/assets/map.dat");
  EXPECT_EQ(ReadContent(absolute.c_str()), "assets/map.dat");

  // A resolved path that does not fit is a failure with an empty result, never a cut-off path.
  char small[8] = "junk";
  EXPECT_FALSE(platform::ResolveContentPath("ASSETS\\MAP.DAT", small, sizeof small));
  EXPECT_STREQ(small, "");
  // A missing file reports the path with '/' separators.
  EXPECT_FALSE(platform::ResolveContentPath("assets\\none.dat", out, sizeof out));
  EXPECT_STREQ(out, "assets/none.dat");
}

// Content under assets\ comes from the first of: the working folder, the executable's folder, the installed
// share/tarsk beside its bin folder. Each file holds its own place as text.
TEST_F(ContentPathTest, ContentFolderSearchOrder) {
  for (const char* dir : {"work", "prefix/bin", "prefix/share/tarsk/assets/textures"}) fs::create_directories(dir);
  std::ofstream("prefix/bin/tarsk") << "";
  std::ofstream("prefix/share/tarsk/assets/map.dat") << "installed";
  std::ofstream("prefix/share/tarsk/assets/textures/TexturePack.bin") << "installed pack";
  std::ofstream("work/project.tarskproj") << "work project";
  const std::string exe = root_ + "/prefix/bin/tarsk";
  fs::current_path("work");

  // Nothing in the working folder or beside the program: the installed data folder, any letter case.
  EXPECT_EQ(std::string(platform::ChooseContentFolder(exe.c_str())), root_ + "/prefix/share/tarsk");
  EXPECT_EQ(ReadContent("assets\\map.dat"), "installed");
  EXPECT_EQ(ReadContent("ASSETS\\TEXTURES\\texturepack.bin"), "installed pack");
  char out[512];
  ASSERT_TRUE(platform::ResolveContentPath("assets\\map.dat", out, sizeof out));
  EXPECT_EQ(std::string(out), root_ + "/prefix/share/tarsk/assets/map.dat");
  // Paths outside assets\ stay in the working folder.
  EXPECT_EQ(ReadContent("project.tarskproj"), "work project");
  EXPECT_EQ(ReadContent("map.dat"), "<none>");

  // An assets folder beside the program comes before the installed one, even without the file asked for.
  fs::create_directories(root_ + "/prefix/bin/Assets");
  std::ofstream(root_ + "/prefix/bin/Assets/map.dat") << "beside";
  EXPECT_EQ(std::string(platform::ChooseContentFolder(exe.c_str())), root_ + "/prefix/bin");
  EXPECT_EQ(ReadContent("assets\\map.dat"), "beside");
  EXPECT_EQ(ReadContent("assets\\textures\\texturepack.bin"), "<none>");

  // The working folder's own assets folder comes first; a null path always means the working folder.
  fs::create_directories("assets");
  std::ofstream("assets/map.dat") << "work";
  EXPECT_STREQ(platform::ChooseContentFolder(exe.c_str()), "");
  EXPECT_EQ(ReadContent("assets\\map.dat"), "work");
  fs::remove_all("assets");
  EXPECT_STREQ(platform::ChooseContentFolder(nullptr), "");
  EXPECT_EQ(ReadContent("assets\\map.dat"), "<none>");
}

TEST_F(ContentPathTest, WriteThenReadBackWithSizeAndEnd) {
  platform::File file;
  ASSERT_TRUE(platform::CreateFileForWrite("assets\\written.bin", &file));
  const char data[] = "0123456789";
  EXPECT_EQ(platform::WriteFile(file, data, 10), 10);
  platform::CloseFile(file);

  ASSERT_TRUE(platform::CreateFileForWrite("assets/written.bin", &file));  // truncates
  EXPECT_EQ(platform::WriteFile(file, data, 4), 4);
  platform::CloseFile(file);

  ASSERT_TRUE(platform::OpenContentFile("Assets\\Written.bin", &file));
  EXPECT_EQ(platform::FileSize(file), 4);
  char buffer[16] = {};
  EXPECT_EQ(platform::ReadFile(file, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer), "0123");
  EXPECT_EQ(platform::ReadFile(file, buffer, sizeof buffer), 0);  // end of file
  platform::CloseFile(file);

  EXPECT_FALSE(platform::CreateFileForWrite("no-such-dir/x.bin", &file));
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(platform::ReadFile(platform::File{}, buffer, 1), -1);
  EXPECT_EQ(platform::FileSize(platform::File{}), -1);
}

TEST(CommandLine, RebuildsArgumentsQuotingSpacesTabsAndEmptyOnes) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  };
  const Case cases[] = {
      {{"tarsk"}, "tarsk"},
      {{"tarsk", "maps\\level2.dat"}, "tarsk maps\\level2.dat"},
      {{"build/bin/tarsk", "-noweapons", "debug-hud"}, "build/bin/tarsk -noweapons debug-hud"},
      {{"/opt/my games/tarsk", "a b", "c\td", "plain"}, "\"/opt/my games/tarsk\" \"a b\" \"c\td\" plain"},
      {{"tarsk", "", "level.dat"}, "tarsk \"\" level.dat"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    platform::SetCommandLineFromArgs(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_STREQ(platform::CommandLine(), c.line);
  }
  platform::SetCommandLineText("tarsk --preview:EditorView");
  EXPECT_STREQ(platform::CommandLine(), "tarsk --preview:EditorView");
  platform::SetCommandLineText(nullptr);
  EXPECT_STREQ(platform::CommandLine(), "");
}

TEST(CommandLine, OverlongLinesDropWholeArgumentsFromTheFirstThatDoesNotFit) {
  std::string big(20000, 'x');
  std::string quoted(20000, 'y');
  quoted[5] = ' ';
  const char* argv[] = {"tarsk", big.c_str(), quoted.c_str(), "action"};
  platform::SetCommandLineFromArgs(4, argv);
  EXPECT_EQ(std::string(platform::CommandLine()), "tarsk " + big);

  std::string hugeName(40000, 'n');
  const char* argvHuge[] = {hugeName.c_str(), "level.dat"};
  platform::SetCommandLineFromArgs(2, argvHuge);
  EXPECT_STREQ(platform::CommandLine(), "");
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }
};

TEST_F(HeadlessTest, KeysFocusAndClockAreWhatTheCallerSets) {
  EXPECT_EQ(platform::AsyncKeyState(0x57), 0);
  headless::SetKeyDown(0x57, true);
  headless::SetKeyDown(0x01, true);
  headless::SetKeyDown(300, true);  // out of range: ignored
  EXPECT_EQ(platform::AsyncKeyState(0x57), 0x8000);
  EXPECT_EQ(platform::AsyncKeyState(0x01), 0x8000);
  EXPECT_EQ(platform::AsyncKeyState(0x41), 0);
  EXPECT_EQ(platform::AsyncKeyState(300), 0);
  EXPECT_EQ(platform::AsyncKeyState(-1), 0);
  headless::ReleaseAllKeys();
  EXPECT_EQ(platform::AsyncKeyState(0x57), 0);

  EXPECT_TRUE(platform::GameWindowIsForeground());
  headless::SetFocused(false);
  EXPECT_FALSE(platform::GameWindowIsForeground());

  EXPECT_EQ(platform::PerformanceFrequency(), 1'000'000u);
  EXPECT_EQ(platform::PerformanceCounter(), 0u);
  headless::SetPerformanceFrequency(60);
  headless::SetPerformanceCounter(100);
  headless::AdvancePerformanceCounter(7);
  EXPECT_EQ(platform::PerformanceFrequency(), 60u);
  EXPECT_EQ(platform::PerformanceCounter(), 107u);
  headless::SetTickCountMs(0xFFFFFFF0u);
  headless::AdvanceTickCountMs(0x20);
  EXPECT_EQ(platform::TickCountMs(), 0x10u);  // wraps at 2^32

  platform::SetCommandLineText("other");
  headless::Reset();
  EXPECT_STREQ(platform::CommandLine(), "tarsk");
  EXPECT_TRUE(platform::GameWindowIsForeground());
  EXPECT_EQ(platform::PerformanceCounter(), 0u);
  EXPECT_EQ(platform::TickCountMs(), 0u);
}

TEST_F(HeadlessTest, WindowAvailabilityAndClose) {
  const char* error = nullptr;
  EXPECT_TRUE(platform::OpenGameWindow("t", 100, 50, 1280, 960, &error));
  EXPECT_TRUE(platform::DrainWindowEvents());
  headless::CloseWindow();
  EXPECT_FALSE(platform::DrainWindowEvents());
  EXPECT_FALSE(platform::DrainWindowEvents());

  headless::Reset();
  EXPECT_TRUE(platform::DrainWindowEvents());
  headless::SetWindowAvailable(false);
  EXPECT_FALSE(platform::OpenGameWindow("t", 100, 50, 1280, 960, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_GT(std::strlen(error), 0u);
}

TEST_F(HeadlessTest, PresentedFramesAreCopiedWhenAskedForAndPassedToTheHook) {
  EXPECT_EQ(headless::PresentedFrameCount(), 0u);
  EXPECT_EQ(headless::LastPresentedFrame(), nullptr);
  std::vector<uint32_t> unasked(320 * 240, 0x00445566);
  platform::PresentFrame(unasked.data(), 320, 240);
  EXPECT_EQ(headless::PresentedFrameCount(), 1u);
  EXPECT_EQ(headless::LastPresentedFrame(), nullptr);  // counted, not copied
  headless::KeepPresentedFrames(true);
  EXPECT_EQ(headless::LastPresentedFrame(), nullptr);  // nothing presented since the asking

  struct Seen {
    int calls = 0;
    uint32_t firstPixel = 0;
    int width = 0;
  } seen;
  headless::SetFrameHook(
      [](const uint32_t* pixels, int width, int /*height*/, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->calls += 1;
        s->firstPixel = pixels[0];
        s->width = width;
      },
      &seen);

  std::vector<uint32_t> frame(320 * 240, 0x00112233);
  frame[320 * 240 - 1] = 0x00ABCDEF;
  platform::PresentFrame(frame.data(), 320, 240);
  frame[0] = 0x00FFFFFF;  // the record is a copy, not the caller's buffer
  platform::PresentFrame(frame.data(), 320, 240);
  frame[0] = 0;

  EXPECT_EQ(headless::PresentedFrameCount(), 3u);
  ASSERT_NE(headless::LastPresentedFrame(), nullptr);
  EXPECT_EQ(headless::LastPresentedFrame()[0], 0x00FFFFFFu);
  EXPECT_EQ(headless::LastPresentedFrame()[320 * 240 - 1], 0x00ABCDEFu);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.firstPixel, 0x00FFFFFFu);
  EXPECT_EQ(seen.width, 320);

  headless::Reset();
  platform::PresentFrame(frame.data(), 320, 240);
  EXPECT_EQ(seen.calls, 2);  // Reset removes the hook and stops the copying
  EXPECT_EQ(headless::PresentedFrameCount(), 1u);
  EXPECT_EQ(headless::LastPresentedFrame(), nullptr);
}

TEST_F(HeadlessTest, SoundsAreRecordedWithTheResolvedPathAndTheLoopFlag) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  fs::create_directories("assets/Sounds");
  std::ofstream("assets/Sounds/Door.WAV") << "RIFF";
  platform::PlayWave("assets\\sounds\\door.wav", false);  // found by the case-insensitive resolver
  platform::PlayWave("assets\\sounds\\hum.wav", true);    // not there: the path with '/' separators
  const headless::SoundLog& log = headless::Sounds();
  EXPECT_EQ(log.playCount, 2u);
  EXPECT_TRUE(log.playing);
  EXPECT_TRUE(log.looping);
  EXPECT_STREQ(log.lastPath, "assets/sounds/hum.wav");
  platform::StopWave();
  EXPECT_EQ(log.stopCount, 1u);
  EXPECT_FALSE(log.playing);
  EXPECT_FALSE(log.looping);
  EXPECT_STREQ(log.lastPath, "");

  const std::vector<headless::SoundPlay>& plays = headless::SoundPlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].path, "assets/Sounds/Door.WAV");
  EXPECT_FALSE(plays[0].loop);
  EXPECT_EQ(plays[1].path, "assets/sounds/hum.wav");
  EXPECT_TRUE(plays[1].loop);
  headless::Reset();
  EXPECT_TRUE(headless::SoundPlays().empty());
}

TEST(HeadlessDeathTest, ExitProcessCallsTheHookThenExitsWithTheCode) {
  EXPECT_EXIT(
      {
        headless::SetExitHook([](int code, void*) { std::fprintf(stderr, "exit hook %d\n", code); }, nullptr);
        platform::ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "exit hook 3");
}

// ---- Shared memory and the editor process ----

// A shared-memory object of the given size, as an editor creates it; removed with the test.
class SharedBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { std::snprintf(name_, sizeof name_, "tarsk-test-%d", static_cast<int>(getpid())); }
  void TearDown() override { shm_unlink(ObjectName().c_str()); }
  std::string ObjectName() const { return std::string("/") + name_; }
  uint8_t* Create(size_t size) {
    int fd = shm_open(ObjectName().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    EXPECT_NE(bytes, MAP_FAILED);
    return static_cast<uint8_t*>(bytes);
  }
  char name_[64] = {};
};

TEST_F(SharedBlockTest, MapsTheNamedObjectReadWrite) {
  constexpr size_t kSize = 1362408;
  uint8_t* editor = Create(kSize + 100);  // at least the size asked for
  std::memcpy(editor, "TKPV", 4);
  platform::SharedBlock block;
  ASSERT_TRUE(platform::OpenSharedBlock(name_, kSize, &block));
  ASSERT_NE(block.bytes, nullptr);
  EXPECT_EQ(block.size, kSize);
  EXPECT_EQ(std::memcmp(block.bytes, "TKPV", 4), 0);
  block.bytes[kSize - 1] = 0x5A;  // the last byte is there, and the creator sees the write
  EXPECT_EQ(editor[kSize - 1], 0x5A);
  platform::CloseSharedBlock(&block);
  EXPECT_EQ(block.bytes, nullptr);
  platform::CloseSharedBlock(&block);  // twice is harmless
  munmap(editor, kSize + 100);
}

TEST_F(SharedBlockTest, RefusesMissingSmallAndBadlyNamedObjects) {
  platform::SharedBlock block;
  EXPECT_FALSE(platform::OpenSharedBlock(name_, 4096, &block));  // does not exist yet
  uint8_t* editor = Create(4095);
  EXPECT_FALSE(platform::OpenSharedBlock(name_, 4096, &block));  // one byte short: would fault, not fail
  EXPECT_EQ(block.bytes, nullptr);
  EXPECT_TRUE(platform::OpenSharedBlock(name_, 4095, &block));
  platform::CloseSharedBlock(&block);
  munmap(editor, 4095);
  std::string tooLong(256, 'n');
  for (const char* bad : {"", "dir/name", tooLong.c_str()}) {
    EXPECT_FALSE(platform::OpenSharedBlock(bad, 16, &block)) << bad;
    EXPECT_EQ(block.bytes, nullptr);
  }
}

TEST_F(SharedBlockTest, AGuardedCopyOverBytesTheCreatorCutOffFailsInsteadOfFaulting) {
  constexpr size_t kSize = 3 * 4096;
  uint8_t* editor = Create(kSize);
  std::memset(editor, 0x5A, kSize);
  platform::SharedBlock block;
  ASSERT_TRUE(platform::OpenSharedBlock(name_, kSize, &block));
  std::vector<uint8_t> copy(kSize, 0);
  ASSERT_TRUE(platform::CopyFromSharedBlock(block, 0, copy.data(), kSize));
  EXPECT_EQ(copy[kSize - 1], 0x5A);
  ASSERT_TRUE(platform::CopyToSharedBlock(block, 4096, copy.data(), 4096));
  EXPECT_FALSE(platform::CopyFromSharedBlock(block, 1, copy.data(), kSize));  // past the mapping
  EXPECT_FALSE(platform::CopyToSharedBlock(block, kSize, copy.data(), 1));

  // Cut to one page: a copy that reaches past it fails, in either direction, and one within it still works.
  int fd = shm_open(ObjectName().c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  close(fd);
  EXPECT_FALSE(platform::CopyFromSharedBlock(block, 0, copy.data(), kSize));
  EXPECT_FALSE(platform::CopyToSharedBlock(block, 2 * 4096, copy.data(), 16));
  EXPECT_TRUE(platform::CopyFromSharedBlock(block, 0, copy.data(), 4096));
  // A bus error outside a guarded copy still ends the process as it always did (by the signal, or through
  // the sanitizer's report of it).
  EXPECT_DEATH({ [[maybe_unused]] volatile uint8_t byte = block.bytes[2 * 4096]; }, "");
  platform::CloseSharedBlock(&block);
  munmap(editor, kSize);
}

TEST(WatchedProcess, SeesAChildEndWithoutWaitingAndRefusesIdsThatNameNoProcess) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    close(release[1]);
    ssize_t got = read(release[0], &byte, 1);  // until the parent closes its end
    _exit(got < 0 ? 1 : 0);
  }
  close(release[0]);
  platform::WatchedProcess watched;
  ASSERT_TRUE(platform::OpenWatchedProcess(static_cast<uint32_t>(child), &watched));
  EXPECT_FALSE(platform::WatchedProcessHasEnded(watched));
  close(release[1]);
  // Not reaped yet, as the editor's own parent may not have reaped it: it still counts as ended.
  bool ended = false;
  for (int i = 0; i < 2000 && !ended; ++i) {
    ended = platform::WatchedProcessHasEnded(watched);
    if (!ended) usleep(1000);
  }
  EXPECT_TRUE(ended);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(platform::WatchedProcessHasEnded(watched));
  platform::CloseWatchedProcess(&watched);
  EXPECT_TRUE(platform::WatchedProcessHasEnded(watched));

  for (uint32_t id : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(platform::OpenWatchedProcess(id, &watched)) << id;
    EXPECT_EQ(watched.pid, 0);
  }
  ASSERT_TRUE(platform::OpenWatchedProcess(static_cast<uint32_t>(getpid()), &watched));
  EXPECT_FALSE(platform::WatchedProcessHasEnded(watched));
  platform::CloseWatchedProcess(&watched);
}

}  // namespace
