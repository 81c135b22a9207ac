// Launch options: the case-blind word search, the command-line parse and the project file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/launch_options.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/temp_workdir.h"

namespace {

// What WeaponsOf reads back from an engine after a parse: the weapons-off preset, the weapons-on
// preset, or the marks MarkOptions left.
enum class Weapons { kUntouched, kOff, kOn };
// In the tables below debug-hud gives 1 and clean-hud gives 0, so a surviving 5 shows that neither
// word took effect.
constexpr int32_t kUntouchedHud = 5;

// Marks the preset fields and debugHud, so a test sees whether a preset (and which) was applied.
void MarkOptions(Engine& e) {
  // Neither preset writes 7 to these flags or 2 to the weapon: off gives 0 and -1, on gives 1 and
  // 1. A mark therefore can't be mistaken for a preset's value.
  e.game.options.weaponsEnabled = 7;
  e.game.options.showWeapons = 7;
  e.game.options.crosshairShown = 7;
  e.game.options.debugHud = kUntouchedHud;
  e.game.world.player.currentWeapon = 2;
}

// A preset counts only when its three flags and the weapon all agree. Anything else falls through
// to the two checks on the marks, so weaponsEnabled 0 with showWeapons still 7 records a failure.
// EXPECT doesn't stop the function, so the caller still gets kUntouched back.
Weapons WeaponsOf(const Engine& e) {
  const GameOptions& o = e.game.options;
  const int32_t weapon = e.game.world.player.currentWeapon;
  if (o.weaponsEnabled == 0 && o.showWeapons == 0 && o.crosshairShown == 0 && weapon == -1) return Weapons::kOff;
  if (o.weaponsEnabled == 1 && o.showWeapons == 1 && o.crosshairShown == 1 && weapon == 1) return Weapons::kOn;
  EXPECT_EQ(o.weaponsEnabled, 7) << "a preset was applied only in part";
  EXPECT_EQ(weapon, 2);
  return Weapons::kUntouched;
}

// The word may start anywhere in the text, and a failed partial match must not swallow the real
// start: in "aaction" the first "a" fails at the second letter and the match begins at index 1.
// Null and empty texts find nothing.
TEST(ContainsNoCase, ComparesOnlyAsciiLettersWithoutCase) {
  const struct {
    const char* text;
    const char* word;
    int32_t found;
  } cases[] = {
      {nullptr, "action", 0},
      {"", "action", 0},
      {"xxACTIONyy", "action", 1},
      {"Debug-HUD", "debug-hud", 1},
      {"actio", "action", 0},
      {"aaction", "action", 1},
      {"GameMode=0", "GAMEMODE=0", 1},
      {"GameMode=1", "gamemode=0", 0},
      {"\xC0", "\xE0", 0},  // Windows-1251 capital and small A: not ASCII letters
      {"\xC0\xC1", "\xC1", 1},
      {"[", "{", 0},  // 0x5B and 0x7B differ by the case bit but are not letters
      {"@", "`", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContainsNoCase(c.text, c.word), c.found) << (c.text ? c.text : "(null)") << " / " << c.word;
  }
}

// Two results are read from one line independently. The path comes from the first argument alone,
// and one starting with "-" gives no path, even with level.dat after it. Option words are searched
// in the whole line, program name included. When words conflict their order doesn't matter: action
// beats noweapons and adventure, and clean-hud beats debug-hud.
TEST(ParseCommandLine, FirstArgumentAndOptionWords) {
  // The longest path accepted. One character more gives an empty path rather than a shortened one,
  // and a space inside the quotes counts towards the length.
  const std::string name258(258, 'm');
  const struct {
    std::string line;
    std::string path;
    Weapons weapons;
    int32_t debugHud;
  } cases[] = {
      {"tarsk", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk maps\\level2.dat", "maps\\level2.dat", Weapons::kUntouched, kUntouchedHud},
      {"\"C:\\Program Files\\Tarsk\\tarsk.exe\" \"my levels\\a b.dat\" debug-hud", "my levels\\a b.dat",
       Weapons::kUntouched, 1},
      {"\"tarsk exe\"level.dat", "level.dat", Weapons::kUntouched, kUntouchedHud},
      {"\"unterminated program name level.dat", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk -noweapons", "", Weapons::kOff, kUntouchedHud},
      {"tarsk noweapons", "noweapons", Weapons::kOff, kUntouchedHud},
      {"tarsk level.dat adventure", "level.dat", Weapons::kOff, kUntouchedHud},
      {"tarsk -action -noweapons", "", Weapons::kOn, kUntouchedHud},
      {"tarsk -noweapons -action", "", Weapons::kOn, kUntouchedHud},
      {"tarsk -adventure -action", "", Weapons::kOn, kUntouchedHud},
      {"tarsk maps\\action.dat", "maps\\action.dat", Weapons::kOn, kUntouchedHud},
      {"/opt/noweapons/tarsk", "", Weapons::kOff, kUntouchedHud},
      {"tarsk ACTION Debug-HUD", "ACTION", Weapons::kOn, 1},
      {"tarsk debug-hud clean-hud", "debug-hud", Weapons::kUntouched, 0},
      {"tarsk clean-hud debug-hud", "clean-hud", Weapons::kUntouched, 0},
      {"tarsk --preview:EditorView", "", Weapons::kUntouched, kUntouchedHud},  // the preview's own field
      {"tarsk --Preview:EditorView", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk --preview", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk -x level.dat", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk " + name258, name258, Weapons::kUntouched, kUntouchedHud},
      {"tarsk " + name258 + "m", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk \"" + name258 + "\"", name258, Weapons::kUntouched, kUntouchedHud},
      {"tarsk \"" + name258 + " \"", "", Weapons::kUntouched, kUntouchedHud},
      {"tarsk \t  level.dat", "level.dat", Weapons::kUntouched, kUntouchedHud},
      {"tarsk\tlevel.dat", "", Weapons::kUntouched, kUntouchedHud},  // a tab does not end the program name
      {"tarsk a\tb.dat", "a", Weapons::kUntouched, kUntouchedHud},
      {"tarsk ab\"cd", "ab", Weapons::kUntouched, kUntouchedHud},
      {"tarsk \"open quote to the end", "open quote to the end", Weapons::kUntouched, kUntouchedHud},
      {"tarsk \"\" level.dat", "", Weapons::kUntouched, kUntouchedHud},
  };
  for (const auto& c : cases) {
    auto e = std::make_unique<Engine>();
    MarkOptions(*e);
    // Rows that expect an empty path pass only if the parse clears the field, not if it merely
    // leaves it alone.
    std::snprintf(e->levelPathArgument, sizeof e->levelPathArgument, "stale");
    // ParseCommandLine takes only the engine and gets its text from the platform, so the line has
    // to be set first.
    platform::SetCommandLineText(c.line.c_str());
    ParseCommandLine(*e);
    EXPECT_EQ(std::string(e->levelPathArgument), c.path) << c.line;
    EXPECT_EQ(WeaponsOf(*e), c.weapons) << c.line;
    EXPECT_EQ(e->game.options.debugHud, c.debugHud) << c.line;
  }
  headless::Reset();
}

TEST(ParseCommandLine, APreviewFirstArgumentFillsThePreviewFieldOnly) {
  const struct {
    const char* line;
    int32_t requested;
    const char* blockName;
  } cases[] = {
      {"tarsk --preview:EditorView", 1, "EditorView"},
      {"tarsk \"--preview:My View\" action", 1, "My View"},
      {"tarsk --preview:", 1, ""},            // preview mode with an empty name: refused by the server
      {"tarsk --Preview:EditorView", 0, ""},  // the prefix is exact
      {"tarsk level.dat --preview:X", 0, ""},
  };
  for (const auto& c : cases) {
    auto e = std::make_unique<Engine>();
    // Both preview fields start out wrong for the rows without a preview, which proves that an
    // ordinary line resets them.
    e->previewLaunch.requested = 1;
    std::snprintf(e->previewLaunch.blockName, sizeof e->previewLaunch.blockName, "stale");
    platform::SetCommandLineText(c.line);
    ParseCommandLine(*e);
    EXPECT_EQ(e->previewLaunch.requested, c.requested) << c.line;
    EXPECT_STREQ(e->previewLaunch.blockName, c.blockName) << c.line;
    // A preview argument must not double as a level path. The other rows are left out because
    // "tarsk level.dat --preview:X" does have one.
    if (c.requested != 0) {
      EXPECT_STREQ(e->levelPathArgument, "") << c.line;
    }
  }
  headless::Reset();
}

TEST(ParseCommandLine, TheLinesThePlatformRebuildsFromArgv) {
  // The space in the second entry must survive the trip through a single line of text: the path
  // has to come back whole, not cut at "levels/my".
  const char* argv[] = {"/usr/games/tarsk", "levels/my map.dat", "-NoWeapons"};
  platform::SetCommandLineFromArgs(3, argv);
  auto e = std::make_unique<Engine>();
  ParseCommandLine(*e);
  EXPECT_STREQ(e->levelPathArgument, "levels/my map.dat");
  EXPECT_EQ(WeaponsOf(*e), Weapons::kOff);
  headless::Reset();
}

class ProjectFile : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so Write never runs without its temporary
  // directory.
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  void TearDown() override { headless::Reset(); }

  void Write(const std::string& content) {
    // Binary mode and an explicit length keep the "\r\n" pairs and the embedded NUL exactly as the
    // table gives them. Opening with "w" also drops the previous row's content.
    FILE* f = std::fopen("project.tarskproj", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    ASSERT_EQ(std::fclose(f), 0);
  }

  TempWorkDir dir_;
};

// Off wins over on when the file holds both, as in GameMode=1 followed by ShowWeapons=0, and a
// value other than 0 or 1 changes nothing.
TEST_F(ProjectFile, KeysAnywhereInAnyCase) {
  const struct {
    // A std::string can carry the NUL row, whose length is given as 17: 6 for "Name=x", 1 for the
    // NUL, 10 for the key.
    std::string content;
    Weapons weapons;
  } cases[] = {
      {"", Weapons::kUntouched},
      {"GameMode=0", Weapons::kOff},
      {"gamemode=0", Weapons::kOff},
      {"ShowWeapons=0", Weapons::kOff},
      {"GameMode=1", Weapons::kOn},
      {"[Project]\r\nName=Demo\r\nGAMEMODE=1\r\n", Weapons::kOn},
      {"GameMode=1\nShowWeapons=0", Weapons::kOff},
      {"GameMode=2", Weapons::kUntouched},
      {std::string("Name=x\0GameMode=0", 17), Weapons::kUntouched},  // a NUL ends the text
      {std::string(1013, ' ') + "GameMode=0", Weapons::kOff},        // ends at byte 1023
      {std::string(1014, ' ') + "GameMode=0", Weapons::kUntouched},  // its last byte is beyond 1023
  };
  for (const auto& c : cases) {
    Write(c.content);
    auto e = std::make_unique<Engine>();
    MarkOptions(*e);
    ReadProjectFile(*e);
    // The cut keeps the rows padded with a thousand spaces from flooding the failure message.
    EXPECT_EQ(WeaponsOf(*e), c.weapons) << c.content.substr(0, 40);
    EXPECT_EQ(e->game.options.debugHud, kUntouchedHud);
  }
}

TEST_F(ProjectFile, MissingFileChangesNothingAndOptionWordsOverrideTheFile) {
  auto e = std::make_unique<Engine>();
  MarkOptions(*e);
  ReadProjectFile(*e);
  EXPECT_EQ(WeaponsOf(*e), Weapons::kUntouched);

  Write("GameMode=0");
  // The file is read before the command line on the same engine; the later parse overwrites the
  // off preset with the on preset.
  e = std::make_unique<Engine>();
  ReadProjectFile(*e);
  platform::SetCommandLineText("tarsk action");
  ParseCommandLine(*e);
  EXPECT_EQ(WeaponsOf(*e), Weapons::kOn);
  // The bare word serves twice, as an option word and as the first argument.
  EXPECT_STREQ(e->levelPathArgument, "action");
}

}  // namespace
