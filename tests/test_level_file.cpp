// Level files: path resolution, the name rules, the loader's checks (a refused file changes nothing) and the
// exact install of good files of every version.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/effects_runner.h"
#include "app/engine.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"

namespace {

// Every byte of the engine except the loader's own staging record.
std::vector<uint8_t> LiveState(const Engine& engine) {
  // offsetof is only guaranteed for standard-layout types. Engine holds GameState as a member, so
  // this one assertion covers both offsets used below and stops the build if either type gains a
  // layout where they no longer hold.
  static_assert(std::is_standard_layout_v<Engine>);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&engine);
  // The staging record lies inside game, so its place in the engine is the sum of the two offsets.
  // It has to be left out because a refused load may already have read the file into it.
  const size_t at = offsetof(Engine, game) + offsetof(GameState, levelStaging);
  // The bytes before and after the staging record are joined into one vector, so two snapshots
  // compare with a plain ==. A field added to the engine later is covered without a change here.
  std::vector<uint8_t> out(bytes, bytes + at);
  out.insert(out.end(), bytes + at + sizeof(LevelStaging), bytes + sizeof(Engine));
  return out;
}

// The formatted text is turned into a std::string while the local buffer is still alive, so the
// caller may keep the result.
std::string Reason(const LevelLoadError& error) {
  char text[256];
  return FormatLevelLoadError(error, text, sizeof text);
}

// Fixture for the tests that load real files. Each test gets a fresh working directory with an
// assets folder, a reset headless platform and a new engine. A test builds a file with
// LevelBuilder, stores it with Write, loads it with Load and then looks into engine_.
class LevelLoad : public ::testing::Test {
 protected:
  // The assertion comes first because the folder below is created relative to the working
  // directory. A fatal failure in SetUp keeps the test body from running. The platform is reset
  // before the engine is built, so sound counts do not carry over from an earlier test.
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::filesystem::create_directory("assets");
    headless::Reset();
    engine_ = std::make_unique<Engine>();
  }

  // Puts the file into the assets folder, where Load finds it by its plain name. A failed
  // assertion leaves only this helper: the test is marked as failed but its body goes on.
  void Write(const std::string& name, const LevelBuilder& b) { ASSERT_TRUE(b.WriteTo("assets/" + name)); }

  // Loads a level the way the running program does. By default startX is -1, which takes the start
  // pose from the file's header; any other x makes the three values the caller's pose. Returns 1
  // for an installed level and 0 for a refused one.
  int32_t Load(const char* path, int32_t x = -1, int32_t y = -1, int32_t angle = 0,
               LevelLoadError* error = nullptr) {
    // The result is kept while the requests are carried out, for refused loads too. A refused load
    // that had asked for a sound stop would therefore show up in the sound log.
    const int32_t loaded = LoadLevel(engine_->game, path, x, y, angle, error);
    CarryOutEffects(engine_->game.requests);  // the shell's part
    return loaded;
  }

  // Declared before engine_, so the directory is there before the engine is made and is given up
  // only after the engine is destroyed.
  TempWorkDir dir_;
  std::unique_ptr<Engine> engine_;
};

// ---- Paths and names ----

TEST(ResolveLevelPath, PrefixesOnlyPlainRelativePaths) {
  // Null and the empty string stand for the default map. A drive letter, a leading slash of either
  // kind, or a leading "assets" in any case followed by a separator leaves the path as it is. The
  // separator matters: "assetsx.dat" and plain "assets" do not name something in the folder and
  // get the prefix.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {nullptr, "assets\\map.dat"},
      {"", "assets\\map.dat"},
      {"maps\\a.dat", "assets\\maps\\a.dat"},
      {"a.dat", "assets\\a.dat"},
      {"C:\\a.dat", "C:\\a.dat"},
      {"\\a.dat", "\\a.dat"},
      {"/a.dat", "/a.dat"},
      {"Assets/a.dat", "Assets/a.dat"},
      {"ASSETS\\a.dat", "ASSETS\\a.dat"},
      {"assetsx.dat", "assets\\assetsx.dat"},
      {"assets", "assets\\assets"},
      {"asset\\a.dat", "assets\\asset\\a.dat"},
      {"x", "assets\\x"},
  };
  for (const auto& c : cases) {
    char out[kPathCapacity];
    ASSERT_EQ(ResolveLevelPath(c.in, out), 1) << (c.in ? c.in : "(null)");
    EXPECT_STREQ(out, c.out);
    // Resolving must be idempotent because the level record keeps the resolved path and a restart
    // passes it in again. Otherwise "a.dat" would become "assets\assets\a.dat" on the second
    // round.
    char again[kPathCapacity];
    ASSERT_EQ(ResolveLevelPath(out, again), 1);
    EXPECT_STREQ(again, out) << "resolving a resolved path changes nothing";
  }
}

// The limit applies to the result, prefix included, so a relative name may have at most 251
// characters while a path that gets no prefix may have the full 258.
TEST(ResolveLevelPath, AtMost258CharactersAfterThePrefix) {
  char out[kPathCapacity];
  std::string plain(251, 'a');  // + "assets\" = 258
  ASSERT_EQ(ResolveLevelPath(plain.c_str(), out), 1);
  EXPECT_EQ(std::strlen(out), 258u);
  // One more character makes 259 with the prefix. The refusal must also leave an empty string, not
  // a cut-off path that could name another file.
  plain += 'a';
  EXPECT_EQ(ResolveLevelPath(plain.c_str(), out), 0);
  EXPECT_STREQ(out, "");

  // No prefix is added here, so the slash and 257 letters make exactly 258, and the next letter is
  // the first one too many.
  std::string absolute = "/" + std::string(257, 'b');
  EXPECT_EQ(ResolveLevelPath(absolute.c_str(), out), 1);
  absolute += 'b';
  EXPECT_EQ(ResolveLevelPath(absolute.c_str(), out), 0);

  // A name far larger than the output buffer must be refused by its length, without writing past
  // the end of out.
  std::string huge(100000, 'c');
  EXPECT_EQ(ResolveLevelPath(huge.c_str(), out), 0);
}

TEST(FileNames, LevelFileNameRules) {
  // The name has to fit a 32-byte field together with its NUL: 27 letters and ".DAT" make 31
  // characters and pass, 28 letters and ".dat" fill all 32 bytes and fail. At least one character
  // must stand before the ending, which is compared without regard to case.
  const struct {
    std::string bytes;  // the field, padded with NULs to 32 bytes
    int32_t valid;
    FileNameFault fault;
  } cases[] = {
      {"a.dat", 1, FileNameFault::kNone},
      {"A B.DaT", 1, FileNameFault::kNone},
      {std::string(27, 'x') + ".DAT", 1, FileNameFault::kNone},   // 31 characters
      {std::string(28, 'x') + ".dat", 0, FileNameFault::kNoNul},  // 32 bytes, no NUL
      {".dat", 0, FileNameFault::kBadEnding},
      {"a.da", 0, FileNameFault::kBadEnding},
      {"a.data", 0, FileNameFault::kBadEnding},
      {"adat", 0, FileNameFault::kBadEnding},
      {"", 0, FileNameFault::kBadEnding},
      {"a\x7F.dat", 0, FileNameFault::kBadByte},
      {"a\x1F.dat", 0, FileNameFault::kBadByte},
      {"a\xC0.dat", 0, FileNameFault::kBadByte},
  };
  for (const auto& c : cases) {
    char field[32] = {};
    // The copy stops at 32 bytes, so the 32-character case fills the field with no NUL left.
    // Shorter names keep the zeros of the initialiser as their padding.
    std::memcpy(field, c.bytes.data(), std::min<size_t>(c.bytes.size(), 32));
    // Starts as kNone because the valid rows expect kNone, whether or not the function writes the
    // fault on success.
    FileNameFault fault = FileNameFault::kNone;
    EXPECT_EQ(IsValidLevelFileName(field, &fault), c.valid) << c.bytes;
    EXPECT_EQ(fault, c.fault) << c.bytes;
  }
  // The characters a file name may not hold although they are printable ASCII. Each takes its turn
  // at index 2 of a name that is otherwise valid, so the reported offset must be 2.
  for (char excluded : std::string("\\/:*?<>|\"")) {
    char field[32] = "ab?c.dat";
    field[2] = excluded;
    // -1 is no possible offset, so a call that forgets to report the place cannot pass by chance.
    int32_t offset = -1;
    FileNameFault fault = FileNameFault::kNone;
    EXPECT_EQ(IsValidLevelFileName(field, &fault, &offset), 0) << excluded;
    EXPECT_EQ(fault, FileNameFault::kBadByte);
    EXPECT_EQ(offset, 2);
  }
}

// A sound name lives in a script text of 96 bytes but must end within the first 64. With ".wav",
// 59 letters make 63 characters and put the NUL at offset 63; 60 letters put it at offset 64, one
// too far.
TEST(FileNames, SoundFileNameRules) {
  const struct {
    std::string bytes;  // the entry, padded with NULs to 96 bytes
    int32_t valid;
  } cases[] = {
      {"a.wav", 1},
      {"a b.WAV", 1},
      {std::string(59, 's') + ".wav", 1},  // 63 characters
      {std::string(60, 's') + ".wav", 0},  // NUL at offset 64
      {".wav", 0},
      {"a.wave", 0},
      {"snd\\a.wav", 0},
      {"a.dat", 0},
  };
  for (const auto& c : cases) {
    char entry[96] = {};
    // No cap is needed on the length here: the longest case has 64 bytes and the entry holds 96.
    std::memcpy(entry, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(IsValidSoundFileName(entry), c.valid) << c.bytes;
  }
}

// ---- Good files ----

TEST_F(LevelLoad, Version5InstallsEveryBlockExactly) {
  // The builder stays at hand after writing, since its records are what the installed state is
  // compared with. FullLevel has 4 entities, 2 portals, 10 events, 2 texts and 2 lights.
  const LevelBuilder b = FullLevel();
  Write("base.dat", b);

  // State that the install must replace, and state it must leave alone.
  Engine& e = *engine_;
  // The player's stats get values that can be recognised after the load, since a level change must
  // carry them over. They are checked again at the end of this test.
  e.game.world.player.health = 37;
  e.game.world.player.ammo = 12;
  e.game.world.player.score = 5;
  e.game.world.player.keys = 2;
  e.game.world.player.currentWeapon = 2;
  // A stale state for entity 0, which the loader has to derive anew. The marks on entity 10,
  // portal 5, event 50 and text 20 lie beyond the counts of the new file and must survive.
  e.game.world.entityStates.kind[0] = 5;
  e.game.world.entities.records[10].sprite = 9;
  e.game.world.portals.records[5].cellX = 17;
  e.game.script.events[50].opcode = 7;
  e.game.script.texts[20][0] = 'z';
  // A running cutscene must end with the level it belongs to, while the fade under way belongs to
  // the level change and must go on. Of the transition, only the error timer is cleared by a good
  // load.
  e.game.cutscene.active = 1;
  e.game.transition.state = 1;
  e.game.transition.fadeLevel = 5;
  e.game.transition.loadErrorTimer = 100;
  e.game.movement.moveRemainderX = 123;
  e.game.movement.moveRemainderY = -9;
  e.game.lighting.settings.mode = 1;
  // Slots 14 and 15 are above the last slot a file can fill, as 13 lights go into slots 1 to 13.
  // Only a loader that clears the whole table removes these marks.
  e.game.lighting.lights[14].flags = 1;
  e.game.lighting.lights[15].intensity = 99;
  e.game.lighting.lightAnimCounter = 99;
  // Something has to be playing for the stop to be seen. The count is taken after the start, so
  // the later check measures the load alone.
  platform::PlayWave("old.wav", true);
  const uint32_t stopsBefore = headless::Sounds().stopCount;

  ASSERT_EQ(Load("base.dat"), 1);

  // The grid has 32 x 32 cells of one byte each, 1024 in all.
  EXPECT_EQ(std::memcmp(e.game.world.grid.cells, b.grid, 1024), 0);
  ASSERT_EQ(e.game.world.entities.entityCount, 4);
  for (int i = 0; i < 4; ++i) {
    // Positions in a version-5 file are whole world units already, so the records arrive byte for
    // byte as the builder holds them, with no conversion as for version 1.
    EXPECT_EQ(std::memcmp(&e.game.world.entities.records[i], &b.entities[i], sizeof(EntityRecord)), 0) << i;
  }
  EXPECT_EQ(e.game.world.entities.records[10].sprite, 9u) << "slots beyond the count are left alone";
  ASSERT_EQ(e.game.world.portals.portalCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::memcmp(&e.game.world.portals.records[i], &b.portals[i], sizeof(PortalRecord)), 0) << i;
  }
  EXPECT_EQ(e.game.world.portals.records[5].cellX, 17);

  ASSERT_EQ(e.game.script.eventCount, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(std::memcmp(&e.game.script.events[i], &b.events[i], sizeof(ScriptEvent)), 0) << i;
  }
  EXPECT_EQ(e.game.script.events[50].opcode, 7);
  ASSERT_EQ(e.game.script.textCount, 2);
  EXPECT_EQ(std::memcmp(e.game.script.texts[0], b.texts[0].data(), 96), 0);
  EXPECT_EQ(std::memcmp(e.game.script.texts[1], b.texts[1].data(), 96), 0);
  EXPECT_EQ(e.game.script.texts[20][0], 'z');
  // Bit 0 of the flags is the autostart. The loader only asks for the new cutscene through
  // startRequested, and active must be 0 even though an old cutscene was running.
  EXPECT_EQ(e.game.script.scriptFlags, 1u);
  EXPECT_EQ(e.game.cutscene.startRequested, 1);
  EXPECT_EQ(e.game.cutscene.active, 0);
  // Exactly one stop: the old level's sound ends and is not stopped twice.
  EXPECT_EQ(headless::Sounds().stopCount, stopsBefore + 1);
  EXPECT_FALSE(headless::Sounds().playing);

  EXPECT_EQ(e.game.world.ceilingColour, 0x102030u);
  EXPECT_EQ(e.game.world.floorColour, 0x405060u);
  // Cells are numbered y * 32 + x, so the start cell (2, 3) is 98. The start cell is recorded as
  // the one last triggered, not left at the old level's value.
  EXPECT_EQ(e.game.portalTrigger.lastTriggerCell, 3 * 32 + 2);
  // A start cell becomes a position at the cell's centre, with 64 units to a cell: 2 * 64 + 32 =
  // 160 and 3 * 64 + 32 = 224.
  EXPECT_EQ(e.game.world.player.x, 160);
  EXPECT_EQ(e.game.world.player.y, 224);
  EXPECT_EQ(e.game.world.player.angle, 64);
  // The resolved path and the pose really used are recorded, so that a restart can load the same
  // level at the same place.
  EXPECT_STREQ(e.game.world.currentLevel.path, "assets\\base.dat");
  EXPECT_EQ(e.game.world.currentLevel.startCellX, 2);
  EXPECT_EQ(e.game.world.currentLevel.startCellY, 3);
  EXPECT_EQ(e.game.world.currentLevel.startAngle, 64);
  // The fractions of a step left over from the old level must not move the player away from the
  // new start.
  EXPECT_EQ(e.game.movement.moveRemainderX, 0);
  EXPECT_EQ(e.game.movement.moveRemainderY, 0);
  EXPECT_EQ(e.game.transition.loadErrorTimer, 0);

  // These values come from the file's lighting header. The mode was set to 1 before the load, so 2
  // shows that it was replaced.
  const LightingSettings& ls = e.game.lighting.settings;
  EXPECT_EQ(ls.mode, 2);
  EXPECT_EQ(ls.ambient, 30);
  EXPECT_EQ(ls.flashlightOn, 0);
  EXPECT_EQ(ls.flashlightRange, 500);
  EXPECT_EQ(ls.flashlightIntensity, 200);
  EXPECT_EQ(ls.flashlightCone, 30);
  EXPECT_EQ(e.game.lighting.lightAnimCounter, 0u);
  const LightSource zero{};
  // Slot 0 is not for the file's lights: the file's light i goes to slot i + 1. All slots behind
  // the last one must be zero, including the two marked before the load.
  EXPECT_EQ(std::memcmp(&e.game.lighting.lights[0], &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&e.game.lighting.lights[1], &b.lights[0], sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&e.game.lighting.lights[2], &b.lights[1], sizeof zero), 0);
  for (int slot = 3; slot < 16; ++slot)
    EXPECT_EQ(std::memcmp(&e.game.lighting.lights[slot], &zero, sizeof zero), 0) << slot;
  // One 32-bit colour for each of the 1024 cells makes 4096 bytes.
  EXPECT_EQ(std::memcmp(e.game.lighting.lightmap, b.lightmap.data(), 4096), 0);

  // The entity states are derived afresh from the new table, not kept.
  auto derived = std::make_unique<World>(e.game.world);
  // Runs the game's own derivation on a copy of the world, so the expected states follow that
  // function and not a table kept here.
  InitEntityStates(*derived);
  EXPECT_EQ(std::memcmp(&e.game.world.entityStates, &derived->entityStates, sizeof(EntityState)), 0);
  // The copy started from the installed states, so a field that the derivation leaves alone would
  // match in both. This check makes sure that the stale 5 is gone.
  EXPECT_NE(e.game.world.entityStates.kind[0], 5);

  // Not the loader's: stats, weapon, the transition under way.
  EXPECT_EQ(e.game.world.player.health, 37);
  EXPECT_EQ(e.game.world.player.ammo, 12);
  EXPECT_EQ(e.game.world.player.score, 5);
  EXPECT_EQ(e.game.world.player.keys, 2);
  EXPECT_EQ(e.game.world.player.currentWeapon, 2);
  EXPECT_EQ(e.game.transition.state, 1);
  EXPECT_EQ(e.game.transition.fadeLevel, 5);
}

// The lighting block exists from version 5 on. An older file must not keep the previous level's
// lights: it gets the same bytes that ResetLighting gives, while its script is still installed.
TEST_F(LevelLoad, Version4WithoutLightingInstallsTheResetLighting) {
  LevelBuilder b = FullLevel();
  b.version = 4;
  // In a version-5 file the reserved word 9 alone would refuse the load, and five lights would not
  // match the two in the builder. Here neither may be looked at.
  b.lightCount = 5;  // not a version-4 field
  b.reserved = 9;
  Write("v4.dat", b);
  // Marks in the settings, the light table and the lightmap, so that a reset of only one of the
  // three parts is noticed.
  engine_->game.lighting.settings.mode = 2;
  engine_->game.lighting.lights[3].flags = 1;
  engine_->game.lighting.lightmap[7] = 0x123456;
  ASSERT_EQ(Load("v4.dat"), 1);

  LightingState reset;
  ResetLighting(reset);
  EXPECT_EQ(std::memcmp(&engine_->game.lighting, &reset, sizeof reset), 0);
  EXPECT_EQ(engine_->game.script.eventCount, 10);
  EXPECT_EQ(engine_->game.cutscene.startRequested, 1);
}

TEST_F(LevelLoad, Version1PositionsAre16Point16AndLaterBlocksAreIgnored) {
  LevelBuilder b;
  b.version = 1;
  // The upper 16 bits are the whole units: 0x00A0 is 160, and 0x8000 below it is one half.
  // 0x0001FFFF must give 1, which rounding to the nearest would turn into 2.
  b.AddEntity(0x00A08000, 0x0001FFFF, 3);  // 160.5 and 1.99998: the fractions are dropped
  b.AddEntity(0x07FF0000, 0x00000000, 4);  // 2047.0
  b.portalCount = 40;                      // not version-1 fields, each above its limit
  b.eventCount = 200;
  b.textCount = 99;
  b.scriptFlags = 0xFF;
  b.lightCount = 14;
  b.reserved = 1;
  Write("v1.dat", b);
  // Counts left by an earlier level. Version 1 has neither portals nor a script, so the install
  // must set these to 0 and not merely skip the blocks.
  engine_->game.script.eventCount = 7;
  engine_->game.world.portals.portalCount = 4;
  ASSERT_EQ(Load("v1.dat"), 1);
  EXPECT_EQ(engine_->game.world.entities.records[0].x, 160);
  EXPECT_EQ(engine_->game.world.entities.records[0].y, 1);
  EXPECT_EQ(engine_->game.world.entities.records[1].x, 2047);
  EXPECT_EQ(engine_->game.world.portals.portalCount, 0);
  EXPECT_EQ(engine_->game.script.eventCount, 0);
  EXPECT_EQ(engine_->game.script.textCount, 0);
  EXPECT_EQ(engine_->game.script.scriptFlags, 0u);
  EXPECT_EQ(engine_->game.cutscene.startRequested, 0);
  EXPECT_EQ(engine_->game.lighting.lightmap[500], kDefaultLightmapColour);

  // The same bytes in a version-2 file are whole world units: 10,518,528 is off the grid.
  b.version = 2;
  // Version 2 does read the portal count, and 40 would be refused before the entity positions are
  // reached. The other oversized counts may stay, as version 2 ignores them too.
  b.portalCount = 0;
  Write("v2.dat", b);
  LevelLoadError error;
  EXPECT_EQ(Load("v2.dat", -1, -1, 0, &error), 0);
  EXPECT_EQ(Reason(error), "entity 0: x 10518528 is not in 0..2047");

  // A version-1 fraction below zero floors to -1 and is refused.
  LevelBuilder negative;
  negative.version = 1;
  // -0x8000 is -0.5 in 16.16. Rounding towards zero would give 0 and let the entity in; flooring
  // gives -1, which is off the grid.
  negative.AddEntity(-0x8000, 0, 3);
  Write("neg.dat", negative);
  EXPECT_EQ(Load("neg.dat", -1, -1, 0, &error), 0);
  EXPECT_EQ(Reason(error), "entity 0: x -1 is not in 0..2047");
}

TEST_F(LevelLoad, Version3LoadsExactlyAsVersion2AndIgnoresTheScriptFields) {
  LevelBuilder b = FullLevel();
  b.version = 2;
  // Each of these values would break a rule in a version-5 file. Portals are the newest block that
  // version 2 has, so those are still installed.
  b.eventCount = 500;  // ignored before version 4, as are the flags and the lighting fields
  b.textCount = 40;
  b.scriptFlags = 0xFFFF;
  b.lightCount = 99;
  b.reserved = 3;
  Write("same.dat", b);
  ASSERT_EQ(Load("same.dat"), 1);
  EXPECT_EQ(engine_->game.world.portals.portalCount, 2);
  EXPECT_EQ(engine_->game.script.eventCount, 0);
  EXPECT_EQ(engine_->game.cutscene.startRequested, 0);
  const std::vector<uint8_t> asVersion2 = LiveState(*engine_);

  // The version is the only change. The file name stays the same because the path is part of the
  // compared state.
  b.version = 3;
  Write("same.dat", b);
  // A new engine and a reset platform give both loads the same beginning. Otherwise leftovers of
  // the first load could make the two snapshots equal, or unequal, for the wrong reason.
  engine_ = std::make_unique<Engine>();
  headless::Reset();
  ASSERT_EQ(Load("same.dat"), 1);
  EXPECT_TRUE(LiveState(*engine_) == asVersion2);
}

// The accepted side of the limits whose refused side is in
// ABrokenRuleRefusesTheFileAndChangesNothing. A limit moved by one in either direction fails one
// of the two tests.
TEST_F(LevelLoad, RuleEdgesThatStillLoad) {
  const struct {
    const char* name;
    std::function<void(LevelBuilder&)> edit;
  } cases[] = {
      {"13 lights",
       [](LevelBuilder& b) {
         while (b.lights.size() < 13) b.AddLight(10, 2047, 2048, 255, 4, 7, 0xFFFFFF);
       }},
      {"light at the limits", [](LevelBuilder& b) { b.AddLight(2047, 0, 1, 0, 0, 0, 0); }},
      {"lighting header at its limits",
       [](LevelBuilder& b) { b.lighting = LightingHeader{2, 255, 1, 2048, 255, 96, 1, 0}; }},
      {"lighting header at its lower limits",
       [](LevelBuilder& b) { b.lighting = LightingHeader{0, 0, 0, 32, 0, 1, 1, 0}; }},
      {"lightmap 0xFFFFFF", [](LevelBuilder& b) { b.lightmap[1023] = 0xFFFFFF; }},
      {"sound name of 63 characters", [](LevelBuilder& b) { SetText(b.texts[1], std::string(59, 'q') + ".wav"); }},
      {"sound name with a space and upper case", [](LevelBuilder& b) { SetText(b.texts[1], "a b.WAV"); }},
      {"portal name of 31 characters",
       [](LevelBuilder& b) { SetFileName(b.portals[0], std::string(27, 'n') + ".DAT"); }},
      {"text of 95 characters, line breaks and high bytes",
       [](LevelBuilder& b) {
         // Four special bytes and 91 letters make 95 characters, the most that leaves room for the
         // NUL in 96 bytes. Of the control bytes below 0x20 only 0x0A is allowed, while 0x7F and
         // above may be used in a caption.
         std::string t = "\x0A\x7F\x80\xFF" + std::string(91, 'x');
         SetText(b.texts[0], t);
       }},
      {"one end event at time 0",
       [](LevelBuilder& b) {
         // The shortest script there is: a lone end event is both first and last.
         b.events.clear();
         b.AddEvent(0, 0);
       }},
      {"equal times",
       [](LevelBuilder& b) {
         b.events.clear();
         // Event times may repeat but not go back, so several events can happen in the same tick.
         b.AddEvent(10, 5);
         b.AddEvent(10, 5);
         b.AddEvent(12, 0);
       }},
      {"empty script with autostart",
       [](LevelBuilder& b) {
         // The rule that the last event must be an end applies only to a script that has events.
         // The autostart flag does not demand any.
         b.events.clear();
         b.scriptFlags = 1;
       }},
      {"end at 65535",
       [](LevelBuilder& b) {
         // 65535 is the largest value the 16-bit event time can hold.
         b.events.clear();
         b.AddEvent(65535, 0);
       }},
      {"wait 3600 at 61935",
       [](LevelBuilder& b) {
         b.events.clear();
         // 61935 + 3600 = 65535, so the longest wait ends exactly at the last tick. The next cases
         // try the same sum on the other events with a duration, each of which keeps its ticks in
         // a parameter of its own.
         b.AddEvent(61935, 1, 3600);
         b.AddEvent(65535, 0);
       }},
      {"move 3600 at 61935",
       [](LevelBuilder& b) {
         b.events.clear();
         b.AddEvent(61935, 2, 100, 100, 3600);
         b.AddEvent(65535, 0);
       }},
      {"turn 3600 at 61935",
       [](LevelBuilder& b) {
         b.events.clear();
         // 511 is the largest angle, as a full turn has 512 steps.
         b.AddEvent(61935, 3, 511, 3600);
         b.AddEvent(65535, 0);
       }},
      {"caption 3600 at 61935",
       [](LevelBuilder& b) {
         b.events.clear();
         // Text 1 is the last of the two texts. Any text may serve as a caption, also one that
         // another event uses as a sound name.
         b.AddEvent(61935, 4, 1, 3600);
         b.AddEvent(65535, 0);
       }},
      {"fade 3600 at 61935",
       [](LevelBuilder& b) {
         b.events.clear();
         // 16 is the highest fade level.
         b.AddEvent(61935, 7, 16, 3600);
         b.AddEvent(65535, 0);
       }},
      {"camera target on the portal cell and an open door",
       [](LevelBuilder& b) {
         b.events.clear();
         // Camera targets are world units, and the cell under them is found by dividing by 64. 640
         // and 703 are the first and last unit of cell 10, and 447 and 320 lie in cell (6, 5), so
         // opposite edges of a cell are tried.
         b.AddEvent(0, 2, 10 * 64, 10 * 64 + 63, 0);
         b.AddEvent(0, 2, 6 * 64 + 63, 5 * 64, 0);
         b.AddEvent(0, 0);
       }},
      {"start pose on an open door",
       [](LevelBuilder& b) {
         // An open door is a cell one can stand on, so it is allowed as a start. 511 is the
         // highest angle for the header.
         b.startX = 6;
         b.startY = 5;
         b.startAngle = 511;
       }},
      {"entity at the far corner, scale 16.0", [](LevelBuilder& b) { b.AddEntity(2047, 2047, 15, 1048576); }},
      {"32 entities and 16 portals",
       [](LevelBuilder& b) {
         while (b.entities.size() < 32) b.AddEntity(1, 1, 0);
         // Adds 14 portals to the two of FullLevel, at x 1 to 14 of row 30. Every one needs a cell
         // of its own, because two portals on one cell are refused.
         for (uint8_t x = 1; b.portals.size() < 16; ++x) b.AddPortal(x, 30, "p.dat", 0, 0, 0, 0);
       }},
  };
  for (const auto& c : cases) {
    // Every case starts from a fresh full level, so the edits do not add up. The file of the case
    // before is overwritten.
    LevelBuilder b = FullLevel();
    c.edit(b);
    Write("edge.dat", b);
    LevelLoadError error;
    EXPECT_EQ(Load("edge.dat", -1, -1, 0, &error), 1) << c.name << ": " << Reason(error);
  }
}

TEST_F(LevelLoad, CallerStartPoseOverridesTheFilesAndIsRecorded) {
  Write("base.dat", FullLevel());
  // 10 * 64 + 32 = 672 is the centre of the requested cell. A start on a portal cell is allowed,
  // and the cell is recorded as already triggered: 10 * 32 + 10 = 330.
  ASSERT_EQ(Load("base.dat", 10, 10, 300), 1);  // onto the portal cell
  EXPECT_EQ(engine_->game.world.player.x, 10 * 64 + 32);
  EXPECT_EQ(engine_->game.world.player.y, 10 * 64 + 32);
  EXPECT_EQ(engine_->game.world.player.angle, 300);
  EXPECT_EQ(engine_->game.portalTrigger.lastTriggerCell, 10 * 32 + 10);
  EXPECT_EQ(engine_->game.world.currentLevel.startCellX, 10);
  EXPECT_EQ(engine_->game.world.currentLevel.startCellY, 10);
  EXPECT_EQ(engine_->game.world.currentLevel.startAngle, 300);

  // startX = -1 takes the file's pose; the other two values are not looked at.
  ASSERT_EQ(Load("base.dat", -1, 999, -77), 1);
  EXPECT_EQ(engine_->game.world.player.x, 160);
  EXPECT_EQ(engine_->game.world.currentLevel.startAngle, 64);

  // A restart reloads CurrentLevel.path, already resolved, at the recorded pose.
  ASSERT_EQ(Load("base.dat", 6, 5, 1), 1);
  char path[kPathCapacity];
  // The path is copied first because a load writes currentLevel.path. The argument must not point
  // into the field that is being replaced.
  std::memcpy(path, engine_->game.world.currentLevel.path, sizeof path);
  ASSERT_EQ(Load(path, 6, 5, 1), 1);
  EXPECT_STREQ(engine_->game.world.currentLevel.path, "assets\\base.dat");
}

TEST_F(LevelLoad, PathsResolveIntoTheAssetsFolderOrAsGiven) {
  std::filesystem::create_directories("assets/maps");
  LevelBuilder b;
  // Each file gets its own startX, so the start cell found after a load tells which of the three
  // files was read.
  b.startX = 4;
  ASSERT_TRUE(b.WriteTo("assets/maps/a.dat"));
  b.startX = 5;
  ASSERT_TRUE(b.WriteTo("assets/map.dat"));
  b.startX = 6;
  // This file lies next to the assets folder, not in it. It can be reached by an absolute or an
  // exact path only.
  ASSERT_TRUE(b.WriteTo("top.dat"));

  ASSERT_EQ(Load("maps\\a.dat"), 1);
  EXPECT_STREQ(engine_->game.world.currentLevel.path, "assets\\maps\\a.dat");
  EXPECT_EQ(engine_->game.world.currentLevel.startCellX, 4);

  // A null path stands for the default map, assets\map.dat.
  ASSERT_EQ(Load(nullptr), 1);
  EXPECT_STREQ(engine_->game.world.currentLevel.path, "assets\\map.dat");
  EXPECT_EQ(engine_->game.world.currentLevel.startCellX, 5);
  ASSERT_EQ(Load("ASSETS\\MAPS\\A.DAT"), 1) << "content paths match without regard to case";
  // The record keeps the spelling the caller gave, not the one on the disk.
  EXPECT_STREQ(engine_->game.world.currentLevel.path, "ASSETS\\MAPS\\A.DAT");

  const std::string absolute = dir_.path() + "/top.dat";
  ASSERT_EQ(Load(absolute.c_str()), 1);
  EXPECT_EQ(engine_->game.world.currentLevel.path, absolute);
  // The plain name resolves to assets\top.dat, which does not exist, although a top.dat lies in
  // the working directory.
  EXPECT_EQ(Load("top.dat"), 0) << "a plain name is looked for in the assets folder";

  // The exact variant adds no prefix, so the same name that failed above now finds the file, and
  // it is recorded as given.
  ASSERT_EQ(LoadLevelFromExactPath(engine_->game, "top.dat", -1, -1, 0), 1);
  EXPECT_STREQ(engine_->game.world.currentLevel.path, "top.dat");
  EXPECT_EQ(engine_->game.world.currentLevel.startCellX, 6);
}

// ---- Refused files ----

// The rule a refused file must name: a loader rule, or a script rule (under LevelRule::kScript).
struct ExpectedRule {
  // Both constructors are implicit, so a table row can name a LevelRule or a ScriptRule directly.
  ExpectedRule(LevelRule r) : rule(r) {}  // NOLINT: a table of cases names either kind of rule
  ExpectedRule(ScriptRule r) : rule(LevelRule::kScript), scriptRule(r) {}  // NOLINT
  LevelRule rule;
  // Stays kNone for a loader rule. The test compares this field in every case, so an error that is
  // not about the script must not name a script rule either.
  ScriptRule scriptRule = ScriptRule::kNone;
};

// One row of the table of refused files: an edit that spoils a good level, the rule that must be
// named and the exact message. The pose comes last with defaults, so only rows about the caller's
// start need to give it.
struct BadCase {
  const char* name;
  std::function<void(LevelBuilder&)> edit;
  ExpectedRule rule;
  const char* reason;
  // -1 takes the file's own pose, in which case startY and startAngle are not used.
  int32_t startX = -1;
  int32_t startY = -1;
  int32_t startAngle = 0;
};

// Replaces the script by the event under test and an end at 65535. No time can be later than that,
// so the order and the closing end are always right and only the tested event can be at fault.
void EndScriptWith(LevelBuilder& b, uint16_t time, uint8_t opcode, uint32_t a, uint32_t bb, uint32_t c) {
  b.events.clear();
  b.AddEvent(time, opcode, a, bb, c);
  b.AddEvent(65535, 0);
}

TEST_F(LevelLoad, ABrokenRuleRefusesTheFileAndChangesNothing) {
  // Where an edit breaks more than one rule, the row also fixes which is reported: width 31 comes
  // before startX 40, and a count above its limit before the wrong file size. The sizes follow
  // from the full level: a third text needs 5802 + 96 = 5898 bytes. Some fields are checked as
  // unsigned, so their -1 appears as 4294967295.
  const BadCase cases[] = {
      // Header and size.
      {"one byte more", [](LevelBuilder& b) { b.sizeDelta = 1; }, LevelRule::kFileSize,
       "file is 5803 bytes, the header's counts need exactly 5802"},
      {"one byte less", [](LevelBuilder& b) { b.sizeDelta = -1; }, LevelRule::kFileSize,
       "file is 5801 bytes, the header's counts need exactly 5802"},
      {"shorter than a header", [](LevelBuilder& b) { b.sizeDelta = -5800; }, LevelRule::kShortRead,
       "header: read 2 of 38 bytes"},
      {"magic", [](LevelBuilder& b) { b.magic[3] = 'X'; }, LevelRule::kMagic, "magic \"TKLX\" is not \"TKLN\""},
      {"magic of a text file", [](LevelBuilder& b) { std::memcpy(b.magic, "\x01\"\\a", 4); }, LevelRule::kMagic,
       "magic \"\\x01\\x22\\x5Ca\" is not \"TKLN\""},
      {"version 0", [](LevelBuilder& b) { b.version = 0; }, LevelRule::kVersion, "version 0 is not 1..5"},
      {"version 6", [](LevelBuilder& b) { b.version = 6; }, LevelRule::kVersion, "version 6 is not 1..5"},
      {"width", [](LevelBuilder& b) { b.width = 31; b.startX = 40; }, LevelRule::kWidth, "width 31 is not 32"},
      {"height", [](LevelBuilder& b) { b.height = 33; }, LevelRule::kHeight, "height 33 is not 32"},
      {"header startX", [](LevelBuilder& b) { b.startX = 32; }, LevelRule::kHeaderStartX, "header startX 32 is not below 32"},
      {"header startY", [](LevelBuilder& b) { b.startY = 0xFFFF; }, LevelRule::kHeaderStartY, "header startY 65535 is not below 32"},
      {"header startAngle", [](LevelBuilder& b) { b.startAngle = 512; }, LevelRule::kHeaderStartAngle, "header startAngle 512 is above 511"},
      {"header start checked even with a caller pose", [](LevelBuilder& b) { b.startX = 32; }, LevelRule::kHeaderStartX,
       "header startX 32 is not below 32", 2, 2, 0},
      {"entityCount", [](LevelBuilder& b) { b.entityCount = 33; }, LevelRule::kEntityCount, "entityCount 33 is above 32"},
      {"portalCount", [](LevelBuilder& b) { b.portalCount = 17; }, LevelRule::kPortalCount, "portalCount 17 is above 16"},
      {"eventCount", [](LevelBuilder& b) { b.eventCount = 129; }, LevelRule::kEventCount, "eventCount 129 is above 128"},
      {"textCount", [](LevelBuilder& b) { b.textCount = 33; }, LevelRule::kTextCount, "textCount 33 is above 32"},
      {"reserved", [](LevelBuilder& b) { b.reserved = 1; }, LevelRule::kReserved, "header reserved 1 is not 0"},
      {"14 lights", [](LevelBuilder& b) { while (b.lights.size() < 14) b.AddLight(1, 1, 1, 1, 1, 1, 1); },
       LevelRule::kLightCount, "lightCount 14 is above 13"},
      {"counts beyond the file", [](LevelBuilder& b) { b.textCount = 3; }, LevelRule::kFileSize,
       "file is 5802 bytes, the header's counts need exactly 5898"},

      // Lighting block.
      {"lighting mode", [](LevelBuilder& b) { b.lighting.mode = 3; }, LevelRule::kLighting, "lighting header: mode 3 is above 2"},
      {"ambient", [](LevelBuilder& b) { b.lighting.ambient = 256; }, LevelRule::kLighting, "lighting header: ambient 256 is above 255"},
      {"flashlightOn", [](LevelBuilder& b) { b.lighting.flashlightOn = 2; }, LevelRule::kLighting,
       "lighting header: flashlightOn 2 is not 0 or 1"},
      {"flashlight range 31", [](LevelBuilder& b) { b.lighting.flashlightRange = 31; }, LevelRule::kLighting,
       "lighting header: flashlightRange 31 is not in 32..2048"},
      {"flashlight range 2049", [](LevelBuilder& b) { b.lighting.flashlightRange = 2049; }, LevelRule::kLighting,
       "lighting header: flashlightRange 2049 is not in 32..2048"},
      {"flashlight intensity", [](LevelBuilder& b) { b.lighting.flashlightIntensity = -1; }, LevelRule::kLighting,
       "lighting header: flashlightIntensity 4294967295 is above 255"},
      {"flashlight cone 0", [](LevelBuilder& b) { b.lighting.flashlightCone = 0; }, LevelRule::kLighting,
       "lighting header: flashlightCone 0 is not in 1..96"},
      {"flashlight cone 97", [](LevelBuilder& b) { b.lighting.flashlightCone = 97; }, LevelRule::kLighting,
       "lighting header: flashlightCone 97 is not in 1..96"},
      {"marker 0", [](LevelBuilder& b) { b.lighting.marker = 0; }, LevelRule::kLighting, "lighting header: marker 0 is not 1"},
      {"lighting reserved word", [](LevelBuilder& b) { b.lighting.reserved = 1; }, LevelRule::kLighting,
       "lighting header: reserved word 1 is not 0"},
      {"light x", [](LevelBuilder& b) { b.lights[1].x = 2048; }, LevelRule::kLighting, "light 1: x 2048 is not below 2048"},
      {"light y", [](LevelBuilder& b) { b.lights[0].y = -1; }, LevelRule::kLighting, "light 0: y 4294967295 is not below 2048"},
      {"light radius 0", [](LevelBuilder& b) { b.lights[1].radius = 0; }, LevelRule::kLighting, "light 1: radius 0 is not in 1..2048"},
      {"light radius 2049", [](LevelBuilder& b) { b.lights[1].radius = 2049; }, LevelRule::kLighting,
       "light 1: radius 2049 is not in 1..2048"},
      {"light base intensity", [](LevelBuilder& b) { b.lights[0].baseIntensity = 256; }, LevelRule::kLighting,
       "light 0: baseIntensity 256 is above 255"},
      {"light intensity", [](LevelBuilder& b) { b.lights[0].intensity = 256; }, LevelRule::kLighting,
       "light 0: intensity 256 is above 255"},
      {"light type 2", [](LevelBuilder& b) { b.lights[0].type = 2; }, LevelRule::kLighting, "light 0: type 2 is not 0, 1 or 4"},
      {"light type 3 (flash)", [](LevelBuilder& b) { b.lights[0].type = 3; }, LevelRule::kLighting, "light 0: type 3 is not 0, 1 or 4"},
      {"light flags 8", [](LevelBuilder& b) { b.lights[1].flags = 8; }, LevelRule::kLighting, "light 1: flags 0x8 has bits above bit 2"},
      {"light colour", [](LevelBuilder& b) { b.lights[1].colour = 0x01000000; }, LevelRule::kLighting,
       "light 1: colour 0x01000000 is above 0xFFFFFF"},
      {"lightmap 0x01000000", [](LevelBuilder& b) { b.lightmap[37] = 0x01000000; }, LevelRule::kLightmapColour,
       "lightmap cell (5, 1): colour 0x01000000 is above 0xFFFFFF"},

      // Script.
      {"scriptFlags", [](LevelBuilder& b) { b.scriptFlags = 3; }, ScriptRule::kScriptFlags, "scriptFlags 0x0003 has bits other than bit 0"},
      {"text without NUL", [](LevelBuilder& b) { b.texts[1].fill('a'); }, ScriptRule::kTextNoNul,
       "text 1: no terminating NUL within 96 bytes (at most 95 characters)"},
      {"text with a tab", [](LevelBuilder& b) { b.texts[0][2] = '\t'; }, ScriptRule::kTextByte,
       "text 0: control byte 0x09 at offset 2 (only 0x0A or 0x20 and up)"},
      {"times 10, 10, 5", [](LevelBuilder& b) { b.events.clear(); b.AddEvent(10, 5); b.AddEvent(10, 5); b.AddEvent(5, 0); },
       ScriptRule::kEventTimeOrder, "event 2: time 5 is before the previous event's time 10"},
      {"opcode 9", [](LevelBuilder& b) { b.events[6].opcode = 9; }, ScriptRule::kEventOpcode, "event 6: opcode 9 is above 8"},
      {"loop flag on a wait", [](LevelBuilder& b) { b.events[5].flag = 1; }, ScriptRule::kEventFlag,
       "event 5: flag 1 on a wait event (only sound may loop)"},
      {"sound flag 2", [](LevelBuilder& b) { b.events[1].flag = 2; }, ScriptRule::kEventFlag, "event 1: sound flag 2 is not 0 or 1"},
      {"end not last", [](LevelBuilder& b) { b.events[6].opcode = 0; }, ScriptRule::kEndNotLast, "event 6: end event is not the last event"},
      {"last event a wait", [](LevelBuilder& b) { b.events[9].opcode = 1; }, ScriptRule::kScriptNoEnd,
       "event 9: the last event is wait (opcode 1), not end (opcode 0)"},
      {"change level without portals", [](LevelBuilder& b) { b.version = 4; b.portals.clear(); b.Cell(10, 10) = 0; },
       ScriptRule::kChangeLevelPortal, "event 8: change level portal 0 is not below the portal count 0"},
      {"change level portal 2", [](LevelBuilder& b) { b.events[8].paramA = 2; }, ScriptRule::kChangeLevelPortal,
       "event 8: change level portal 2 is not below the portal count 2"},
      {"wait 3601", [](LevelBuilder& b) { b.events[5].paramA = 3601; }, ScriptRule::kEventTicks, "event 5: wait of 3601 ticks is above 3600"},
      {"move 3601", [](LevelBuilder& b) { b.events[2].paramC = 3601; }, ScriptRule::kEventTicks,
       "event 2: move camera of 3601 ticks is above 3600"},
      {"turn 3601", [](LevelBuilder& b) { b.events[3].paramB = 3601; }, ScriptRule::kEventTicks,
       "event 3: turn camera of 3601 ticks is above 3600"},
      {"caption 3601", [](LevelBuilder& b) { b.events[0].paramB = 3601; }, ScriptRule::kEventTicks,
       "event 0: show caption of 3601 ticks is above 3600"},
      {"fade 3601", [](LevelBuilder& b) { b.events[4].paramB = 3601; }, ScriptRule::kEventTicks, "event 4: fade of 3601 ticks is above 3600"},
      {"wait 3600 at 61936", [](LevelBuilder& b) { EndScriptWith(b, 61936, 1, 3600, 0, 0); }, ScriptRule::kEventSpan,
       "event 0: time 61936 plus 3600 ticks ends at 65536, after 65535"},
      {"move 3600 at 61936", [](LevelBuilder& b) { EndScriptWith(b, 61936, 2, 100, 100, 3600); }, ScriptRule::kEventSpan,
       "event 0: time 61936 plus 3600 ticks ends at 65536, after 65535"},
      {"turn 1 at 65535", [](LevelBuilder& b) { EndScriptWith(b, 65535, 3, 0, 1, 0); }, ScriptRule::kEventSpan,
       "event 0: time 65535 plus 1 ticks ends at 65536, after 65535"},
      {"caption 3600 at 61936", [](LevelBuilder& b) { EndScriptWith(b, 61936, 4, 0, 3600, 0); }, ScriptRule::kEventSpan,
       "event 0: time 61936 plus 3600 ticks ends at 65536, after 65535"},
      {"fade 3600 at 61936", [](LevelBuilder& b) { EndScriptWith(b, 61936, 7, 0, 3600, 0); }, ScriptRule::kEventSpan,
       "event 0: time 61936 plus 3600 ticks ends at 65536, after 65535"},
      {"camera x 2048", [](LevelBuilder& b) { b.events[2].paramA = 2048; }, ScriptRule::kMoveTargetX,
       "event 2: move camera x 2048 is not below 2048"},
      {"camera y negative", [](LevelBuilder& b) { b.events[2].paramB = 0xFFFFFFFF; }, ScriptRule::kMoveTargetY,
       "event 2: move camera y 4294967295 is not below 2048"},
      {"camera target on a wall", [](LevelBuilder& b) { b.events[2].paramA = 5 * 64 + 10; b.events[2].paramB = 5 * 64 + 63; },
       ScriptRule::kMoveTargetCell, "event 2: move camera target cell (5, 5) has code 1, not 0, 6 or 10"},
      {"camera target on a pane", [](LevelBuilder& b) { b.events[2].paramA = 12 * 64; b.events[2].paramB = 12 * 64; },
       ScriptRule::kMoveTargetCell, "event 2: move camera target cell (12, 12) has code 8, not 0, 6 or 10"},
      {"turn angle 512", [](LevelBuilder& b) { b.events[3].paramA = 512; }, ScriptRule::kTurnAngle,
       "event 3: turn camera angle 512 is above 511"},
      {"caption text 2 of 2", [](LevelBuilder& b) { b.events[0].paramA = 2; }, ScriptRule::kCaptionText,
       "event 0: caption text 2 is not below the text count 2"},
      {"sound text 2 of 2", [](LevelBuilder& b) { b.events[1].paramA = 2; }, ScriptRule::kSoundText,
       "event 1: sound text 2 is not below the text count 2"},
      {"sound a.wave", [](LevelBuilder& b) { SetText(b.texts[1], "a.wave"); }, ScriptRule::kSoundName,
       "event 1: sound file name in text 1: must have at least 5 characters and end in \".wav\""},
      {"sound .wav", [](LevelBuilder& b) { SetText(b.texts[1], ".wav"); }, ScriptRule::kSoundName,
       "event 1: sound file name in text 1: must have at least 5 characters and end in \".wav\""},
      {"sound snd\\a.wav", [](LevelBuilder& b) { SetText(b.texts[1], "snd\\a.wav"); },
       ScriptRule::kSoundName,
       "event 1: sound file name in text 1: the character '\\' at offset 3 is not allowed (only printable ASCII without "
       "\\ / : * ? < > | \")"},
      {"sound name of 64 characters", [](LevelBuilder& b) {
         // 60 letters and ".wav" make 64 characters. That is a valid text, as it ends within 96
         // bytes, but as a sound name it has no NUL in its first 64 bytes.
         SetText(b.texts[1], std::string(60, 'q') + ".wav");
       },
       ScriptRule::kSoundName, "event 1: sound file name in text 1: no terminating NUL within 64 bytes (at most 63 characters)"},
      {"caption used as a sound", [](LevelBuilder& b) { b.events[1].paramA = 0; }, ScriptRule::kSoundName,
       "event 1: sound file name in text 0: the character 0x0A at offset 5 is not allowed (only printable ASCII without "
       "\\ / : * ? < > | \")"},
      {"fade 17", [](LevelBuilder& b) { b.events[4].paramA = 17; }, ScriptRule::kFadeLevel, "event 4: fade level 17 is above 16"},

      // Grid and entities.
      {"cell code 16", [](LevelBuilder& b) { b.Cell(3, 4) = 16; }, LevelRule::kGridCode, "cell (3, 4): code 16 is above 15"},
      {"cell code 255", [](LevelBuilder& b) { b.Cell(31, 31) = 255; }, LevelRule::kGridCode, "cell (31, 31): code 255 is above 15"},
      {"entity x -1", [](LevelBuilder& b) { b.entities[0].x = -1; }, LevelRule::kEntityX, "entity 0: x -1 is not in 0..2047"},
      {"entity y 2048", [](LevelBuilder& b) { b.entities[1].y = 2048; }, LevelRule::kEntityY, "entity 1: y 2048 is not in 0..2047"},
      {"entity sprite 16", [](LevelBuilder& b) { b.entities[3].sprite = 16; }, LevelRule::kEntitySprite,
       "entity 3: sprite 16 is not below 16"},
      {"entity scale -1", [](LevelBuilder& b) { b.entities[2].scale = -1; }, LevelRule::kEntityScale,
       "entity 2: scale -1 is not in 0..1048576"},
      {"entity scale 1048577", [](LevelBuilder& b) { b.entities[2].scale = 1048577; }, LevelRule::kEntityScale,
       "entity 2: scale 1048577 is not in 0..1048576"},

      // Portals.
      {"portal cellX", [](LevelBuilder& b) { b.portals[1].cellX = 32; }, LevelRule::kPortalCellX, "portal 1: cellX 32 is not below 32"},
      {"portal cellY", [](LevelBuilder& b) { b.portals[1].cellY = 200; }, LevelRule::kPortalCellY, "portal 1: cellY 200 is not below 32"},
      {"portal name without NUL", [](LevelBuilder& b) { SetFileName(b.portals[0], std::string(28, 'n') + ".dat"); },
       LevelRule::kPortalFileName, "portal 0: file name no terminating NUL within 32 bytes (at most 31 characters)"},
      {"portal name with a slash", [](LevelBuilder& b) { SetFileName(b.portals[0], "up/x.dat"); },
       LevelRule::kPortalFileName,
       "portal 0: file name the character '/' at offset 2 is not allowed (only printable ASCII without \\ / : * ? < > | \")"},
      {"portal name .dat", [](LevelBuilder& b) { SetFileName(b.portals[0], ".dat"); },
       LevelRule::kPortalFileName, "portal 0: file name must have at least 5 characters and end in \".dat\""},
      {"portal destX", [](LevelBuilder& b) { b.portals[0].destX = 32; }, LevelRule::kPortalDestX, "portal 0: destX 32 is not below 32"},
      {"portal destY", [](LevelBuilder& b) { b.portals[0].destY = 32; }, LevelRule::kPortalDestY, "portal 0: destY 32 is not below 32"},
      {"portal destAngle", [](LevelBuilder& b) { b.portals[0].destAngle = 512; }, LevelRule::kPortalDestAngle,
       "portal 0: destAngle 512 is above 511"},
      {"portal fade 2", [](LevelBuilder& b) { b.portals[0].fade = 2; }, LevelRule::kPortalFade, "portal 0: fade 2 is not 0 or 1"},
      {"portal on a wall", [](LevelBuilder& b) { b.portals[1].cellX = 5; }, LevelRule::kPortalCell,
       "portal 1: cell (5, 5) has code 1, not 0, 6 or 10"},
      {"portal on a closed door", [](LevelBuilder& b) { b.portals[1].cellX = 7; b.portals[1].cellY = 7; }, LevelRule::kPortalCell,
       "portal 1: cell (7, 7) has code 5, not 0, 6 or 10"},
      {"two portals on one cell", [](LevelBuilder& b) { b.portals[1].cellX = 10; b.portals[1].cellY = 10; },
       LevelRule::kPortalDuplicate, "portal 1: cell (10, 10) already has portal 0"},
      {"code-10 cell without a portal", [](LevelBuilder& b) { b.Cell(15, 14) = 10; }, LevelRule::kPortalMissing,
       "cell (15, 14): code 10 (portal) has no portal record"},
      {"code-10 cell in a version-1 file", [](LevelBuilder& b) { b.version = 1; }, LevelRule::kPortalMissing,
       "cell (10, 10): code 10 (portal) has no portal record"},

      // Start pose.
      {"file's start cell on a wall", [](LevelBuilder& b) { b.startX = 5; b.startY = 5; }, LevelRule::kStartCell,
       "start cell (5, 5) has code 1, not 0, 6 or 10"},
      {"caller pose on a wall", [](LevelBuilder&) {}, LevelRule::kStartCell,
       "requested start cell (5, 5) has code 1, not 0, 6 or 10", 5, 5, 128},
      {"caller x 32", [](LevelBuilder&) {}, LevelRule::kStartX, "requested start x 32 is not in 0..31", 32, 2, 0},
      {"caller x -5", [](LevelBuilder&) {}, LevelRule::kStartX, "requested start x -5 is not in 0..31", -5, 2, 0},
      {"caller y 32", [](LevelBuilder&) {}, LevelRule::kStartY, "requested start y 32 is not in 0..31", 2, 32, 0},
      {"caller angle 512", [](LevelBuilder&) {}, LevelRule::kStartAngle, "requested start angle 512 is not in 0..511", 2, 2, 512},
      {"caller angle -1", [](LevelBuilder&) {}, LevelRule::kStartAngle, "requested start angle -1 is not in 0..511", 2, 2, -1},
  };

  // A level in play with a running cutscene and a sound, which a refused file must leave as they are.
  Write("base.dat", FullLevel());
  // The level must really be installed, or the comparisons below would only show that an empty
  // engine stays empty.
  ASSERT_EQ(Load("base.dat"), 1);
  // These values differ from what a fresh load of the full level leaves: a good load would end the
  // cutscene, clear the timer and set the mode to 2. A refused file that got partly installed is
  // therefore noticed.
  engine_->game.cutscene.active = 1;
  engine_->game.cutscene.sceneTick = 44;
  engine_->game.transition.loadErrorTimer = 17;
  engine_->game.lighting.settings.mode = 1;
  platform::PlayWave("assets\\sounds\\hum.wav", true);

  for (const BadCase& c : cases) {
    LevelBuilder b = FullLevel();
    c.edit(b);
    Write("bad.dat", b);
    // Taken anew for every case, so a change made by one file is blamed on that case and not on
    // all that follow.
    const std::vector<uint8_t> before = LiveState(*engine_);
    // A copy of the log, not a reference, so the counts stay as they were before the load.
    const headless::SoundLog sounds = headless::Sounds();

    LevelLoadError error;
    EXPECT_EQ(Load("bad.dat", c.startX, c.startY, c.startAngle, &error), 0) << c.name;
    // The rule and the message are checked apart: several faults share one rule, such as
    // kLighting, and only the text tells which record and value were meant.
    EXPECT_EQ(error.rule, c.rule.rule) << c.name;
    EXPECT_EQ(error.scriptRule, c.rule.scriptRule) << c.name;
    EXPECT_EQ(Reason(error), c.reason) << c.name;
    EXPECT_TRUE(LiveState(*engine_) == before) << c.name << ": the refused load changed live state";
    // The log lies outside the engine, so the byte comparison cannot see it. Sounds must be
    // neither stopped nor started by a refused load.
    EXPECT_EQ(headless::Sounds().stopCount, sounds.stopCount) << c.name;
    EXPECT_EQ(headless::Sounds().playCount, sounds.playCount) << c.name;
    EXPECT_TRUE(headless::Sounds().playing) << c.name;
  }

  // A missing file and a path that cannot be resolved are refused the same way.
  const std::vector<uint8_t> before = LiveState(*engine_);
  LevelLoadError error;
  EXPECT_EQ(Load("missing.dat", -1, -1, 0, &error), 0);
  EXPECT_EQ(error.rule, LevelRule::kCannotOpen);
  // 300 characters are too long before any file is looked for, so the fault is the path and not a
  // missing file.
  EXPECT_EQ(Load(std::string(300, 'p').c_str(), -1, -1, 0, &error), 0);
  EXPECT_EQ(error.rule, LevelRule::kPathTooLong);
  EXPECT_EQ(Reason(error), "path is longer than 258 characters");
  // An exact path gets no prefix, and 259 characters are the first length above the limit of 258.
  EXPECT_EQ(LoadLevelFromExactPath(engine_->game, std::string(259, 'p').c_str(), -1, -1, 0, &error), 0);
  EXPECT_EQ(error.rule, LevelRule::kPathTooLong);
  EXPECT_TRUE(LiveState(*engine_) == before);
}

// The preview request is checked by the same staged-level rules, without a file's portals, script and start
// cell: each edit below breaks one rule of a staged level, and only the shared ones refuse it for the preview.
TEST_F(LevelLoad, ThePreviewRulesAreTheFileRulesWithoutPortalsScriptAndStartCell) {
  Write("full.dat", FullLevel());
  auto staged = std::make_unique<LevelStaging>();
  // Staging reads the file into a record of its own without touching a game. The edits below can
  // then break the staged data directly, with no need to write a file for each of them.
  ASSERT_EQ(StageLevel(*staged, "full.dat", kUseFileStartPose, 0, 0), 1);
  // The unedited level must pass, or a refusal in the table would say nothing about the edit.
  ASSERT_EQ(CheckStagedLevel(*staged, kPreviewRequestRules), 1);

  // The rule is the one the file check must name. previewRefuses tells whether the preview shares
  // that rule; if not, the preview must accept the same broken record.
  struct Case {
    const char* name;
    std::function<void(LevelStaging&)> edit;
    LevelRule rule;
    bool previewRefuses;
  };
  // Staged cells are numbered y * 32 + x, so 14 * 32 + 15 is cell (15, 14). An event count of 9
  // cuts off the tenth event, the end. The lightmap edit sets a bit above 0xFFFFFF and keeps the
  // colour below it.
  const Case cases[] = {
      {"code-10 cell without a portal", [](LevelStaging& s) { s.grid.cells[14 * 32 + 15] = 10; },
       LevelRule::kPortalMissing, false},
      {"portal on a wall", [](LevelStaging& s) { s.portals[1].cellX = 5; }, LevelRule::kPortalCell, false},
      {"script without its end", [](LevelStaging& s) { s.eventCount = 9; }, LevelRule::kScript, false},
      {"start cell on a wall", [](LevelStaging& s) { s.startX = 5, s.startY = 5; }, LevelRule::kStartCell, false},
      {"grid code 16", [](LevelStaging& s) { s.grid.cells[1023] = 16; }, LevelRule::kGridCode, true},
      {"entity sprite 16", [](LevelStaging& s) { s.entities[3].sprite = 16; }, LevelRule::kEntitySprite, true},
      {"entity y -1", [](LevelStaging& s) { s.entities[0].y = -1; }, LevelRule::kEntityY, true},
      {"light radius 0", [](LevelStaging& s) { s.lights[1].radius = 0; }, LevelRule::kLighting, true},
      {"lightmap top byte", [](LevelStaging& s) { s.lightmap[517] |= 0x01000000u; }, LevelRule::kLightmapColour,
       true},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so the staged original stays valid for the next one.
    auto s = std::make_unique<LevelStaging>(*staged);
    c.edit(*s);
    LevelLoadError fileFault;
    LevelLoadError previewFault;
    // The file rules come first to prove that the edit really breaks something. Without this, an
    // edit with no effect would pass as one that the preview tolerates.
    EXPECT_EQ(CheckStagedLevel(*s, kLevelFileRules, &fileFault), 0) << c.name;
    EXPECT_EQ(fileFault.rule, c.rule) << c.name;
    EXPECT_EQ(CheckStagedLevel(*s, kPreviewRequestRules, &previewFault), c.previewRefuses ? 0 : 1) << c.name;
    // An accepted record must leave the fault at kNone, so a rule that the preview skips is not
    // reported either.
    EXPECT_EQ(previewFault.rule, c.previewRefuses ? c.rule : LevelRule::kNone) << c.name;
  }
}

}  // namespace
