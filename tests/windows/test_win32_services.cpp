// The Win32 services behind the platform contract and the editor's side, on Windows itself (under wine in
// scripts/test-windows.sh): the command line as Windows splits it, files, the named mapping, processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/editor_host.h"
#include "platform/platform.h"
#include "platform/win32/command_line_text.h"

namespace {

// Calls the platform functions directly and checks what they return, what they write into the
// caller's buffers and structs, and the reason text given on failure. The command-line test works
// on fixed strings alone. The file tests share a fixture that gives each one a fresh folder; those
// that write close the file and reopen it to read the bytes back. The mapping and process tests
// take one object from creation to its end, so their steps depend on order.
TEST(Win32CommandLine, CutsTheConsumedArgumentsAndKeepsTheRestAsTyped) {
  struct Case {
    const char* line;
    int dropped;
    const char* expected;
  };
  // The count starts after the program name, which stays. A quoted name with blanks is one
  // argument. The blanks where the cut was made shrink to one, while those further on are kept, as
  // in \"c  d\"  e. If nothing is left, no trailing blank remains.
  const Case cases[] = {
      {"tarsk.exe --record demo.bin assets\\cellar.dat action", 2, "tarsk.exe assets\\cellar.dat action"},
      {"\"C:\\Program Files\\tarsk\\tarsk.exe\" --record \"my demo.bin\"  level.dat", 2,
       "\"C:\\Program Files\\tarsk\\tarsk.exe\" level.dat"},
      {"tarsk.exe --record a\\\"b.bin x", 2, "tarsk.exe x"},                   // an escaped quote inside the name
      {"tarsk.exe --record \"a b\" \"c  d\"  e", 2, "tarsk.exe \"c  d\"  e"},  // the rest byte for byte
      {"tarsk.exe --record demo.bin", 2, "tarsk.exe"},
      {"tarsk.exe --record", 2, "tarsk.exe"},
      {"tarsk.exe  a   b", 0, "tarsk.exe  a   b"},  // nothing consumed: the line as it is
      {"\"unclosed name", 1, "\"unclosed name"},
  };
  for (const Case& c : cases) {
    char out[256];
    platform::win32::CutLeadingArguments(c.line, c.dropped, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.line;
  }
  char small[8];
  platform::win32::CutLeadingArguments("tarsk.exe --record x level.dat", 2, small, sizeof small);
  // Eight bytes hold seven characters and the terminator, so the result is cut to fit.
  EXPECT_STREQ(small, "tarsk.e");
}

// A folder of its own under the working folder, removed afterwards.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an interrupted run left behind: create_directories returns false for a folder
    // that already exists, and the assertion would fail.
    std::filesystem::remove_all(kDir);
    ASSERT_TRUE(std::filesystem::create_directories(std::string(kDir) + "/Sub"));
  }
  void TearDown() override { std::filesystem::remove_all(kDir); }
  // The tests spell this folder out in their paths, so a new name has to be changed there too.
  static constexpr const char* kDir = "win32-files";
};

TEST_F(Win32Files, WriteReadSizeAndTheFileSystemsOwnLetterCase) {
  platform::File file;
  ASSERT_TRUE(platform::CreateFileForWrite("win32-files\\Sub\\Level.DAT", &file));
  EXPECT_EQ(platform::WriteFile(file, "TKLN1234", 8), 8);
  platform::CloseFile(file);

  // Backslashes or slashes, any letter case: Windows finds the file itself.
  for (const char* path :
       {"win32-files\\Sub\\Level.DAT", "WIN32-FILES\\sub\\level.dat", "win32-files/sub/LEVEL.dat"}) {
    ASSERT_TRUE(platform::OpenContentFile(path, &file)) << path;
    // Zeroed and larger than the file, so a terminator for EXPECT_STREQ follows the 8 bytes; the
    // read asks for 16 and returns the 8 there are.
    char bytes[16] = {};
    EXPECT_EQ(platform::FileSize(file), 8) << path;
    EXPECT_EQ(platform::ReadFile(file, bytes, sizeof bytes), 8) << path;
    EXPECT_EQ(platform::ReadFile(file, bytes, sizeof bytes), 0) << path;  // end of file
    EXPECT_STREQ(bytes, "TKLN1234");
    platform::CloseFile(file);
    char resolved[64];
    EXPECT_TRUE(platform::ResolveContentPath(path, resolved, sizeof resolved)) << path;
  }
}

TEST_F(Win32Files, AWriteAtAnOffsetLeavesTheWritePositionAlone) {
  platform::File file;
  ASSERT_TRUE(platform::CreateFileForWrite("win32-files\\demo.bin", &file));
  EXPECT_EQ(platform::WriteFile(file, "HEADER--", 8), 8);
  // Bytes 6 and 7 are the two dashes, so this adds no length; the next write fills bytes 8 to 11,
  // which makes 12 in all.
  EXPECT_EQ(platform::WriteFileAt(file, 6, "42", 2), 2);
  EXPECT_EQ(platform::WriteFile(file, "tail", 4), 4);
  platform::CloseFile(file);
  ASSERT_TRUE(platform::OpenContentFile("win32-files\\demo.bin", &file));
  char bytes[16] = {};
  EXPECT_EQ(platform::ReadFile(file, bytes, sizeof bytes), 12);
  EXPECT_STREQ(bytes, "HEADER42tail");
  platform::CloseFile(file);
}

TEST_F(Win32Files, MissingFilesAndFoldersAreNoContent) {
  platform::File file;
  EXPECT_FALSE(platform::OpenContentFile("win32-files\\missing.dat", &file));
  EXPECT_EQ(file.fd, -1);
  EXPECT_FALSE(file.isDirectory);
  // A folder fails to open like a missing file, but isDirectory lets the caller tell the two
  // apart.
  EXPECT_FALSE(platform::OpenContentFile("win32-files\\Sub", &file));
  EXPECT_TRUE(file.isDirectory);
  EXPECT_FALSE(platform::OpenContentFile("", &file));
  char resolved[64];
  EXPECT_FALSE(platform::ResolveContentPath("win32-files\\Sub", resolved, sizeof resolved));
  EXPECT_FALSE(platform::ResolveContentPath("win32-files\\missing.dat", resolved, sizeof resolved));
  // Left uninitialised: the empty string expected below has to be written by the failing call.
  char tiny[4];
  EXPECT_FALSE(platform::ResolveContentPath("win32-files\\Sub", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "");
  EXPECT_FALSE(platform::CreateFileForWrite("win32-files\\no-such-folder\\x.bmp", &file));
}

TEST(Win32SharedBlock, TheEditorsMappingIsSeenByNameAndOnlyAtItsSize) {
  // The process id keeps simultaneous runs from meeting under one name.
  const std::string name = "tarsk-win32-test-" + std::to_string(platform::CurrentProcessId());
  platform::OwnedBlock owned;
  const char* why = nullptr;
  ASSERT_TRUE(platform::CreateOwnedBlock(name.c_str(), 65536, &owned, &why)) << why;
  EXPECT_EQ(owned.bytes[0], 0);  // a new block reads as zeros
  std::memcpy(owned.bytes, "TKPV", 4);

  platform::OwnedBlock again;
  // For a taken name CreateFileMapping still returns a handle, to the existing mapping, and sets
  // ERROR_ALREADY_EXISTS; that has to end as a failure here.
  EXPECT_FALSE(platform::CreateOwnedBlock(name.c_str(), 65536, &again, &why));  // the name is taken
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::strstr(why, "exists already"), nullptr) << why;

  platform::SharedBlock block;
  ASSERT_TRUE(platform::OpenSharedBlock(name.c_str(), 65536, &block));
  EXPECT_EQ(std::memcmp(block.bytes, "TKPV", 4), 0);
  block.bytes[4] = 2;  // the same memory, both ways
  EXPECT_EQ(owned.bytes[4], 2);
  // Has to come before the owner is destroyed: a handle still open would keep the name alive, and
  // the last open below would succeed.
  platform::CloseSharedBlock(&block);
  EXPECT_EQ(block.bytes, nullptr);

  EXPECT_FALSE(platform::OpenSharedBlock(name.c_str(), 65536 * 2, &block));  // larger than the mapping
  EXPECT_EQ(block.bytes, nullptr);
  EXPECT_FALSE(platform::OpenSharedBlock((name + "-none").c_str(), 4096, &block));
  EXPECT_FALSE(platform::OpenSharedBlock("", 4096, &block));

  platform::DestroyOwnedBlock(&owned);
  EXPECT_FALSE(platform::OpenSharedBlock(name.c_str(), 4096, &block));  // gone with its last handle
}

TEST(Win32Processes, AWatchedProcessAndAChildsEndAndExitCode) {
  platform::WatchedProcess self;
  ASSERT_TRUE(platform::OpenWatchedProcess(platform::CurrentProcessId(), &self));
  EXPECT_FALSE(platform::WatchedProcessHasEnded(self));
  platform::CloseWatchedProcess(&self);
  EXPECT_TRUE(platform::WatchedProcessHasEnded(self));  // not watched counts as ended
  platform::WatchedProcess none;
  EXPECT_FALSE(platform::OpenWatchedProcess(0, &none));
  EXPECT_FALSE(platform::OpenWatchedProcess(0x80000000u, &none));

  // This very program as a child that runs no test: it ends by itself with 0.
  char self_path[1024];
  ASSERT_TRUE(platform::ThisProgramPath(self_path, sizeof self_path));
  EXPECT_TRUE(platform::IsProgramFile(self_path));
  platform::ChildProcess child;
  const char* why = nullptr;
  // The filter matches no test, so GoogleTest exits with 0. Without it the child would run this
  // test too and start a child of its own, without end.
  ASSERT_TRUE(platform::StartChildProcess(self_path, "--gtest_filter=NoSuchTest.None", &child, &why)) << why;
  int code = -1;
  // The child was only just started, so this call, given true, has to wait for its end.
  EXPECT_TRUE(platform::ChildProcessEnded(&child, true, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(child.running);

  EXPECT_FALSE(platform::StartChildProcess("no-such-program.exe", "x", &child, &why));
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::strstr(why, "no-such-program.exe"), nullptr) << why;
}

}  // namespace
