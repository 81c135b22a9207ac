// The save file and its flows, in the test process on the headless platform: the layout's size, damaged saves
// refused with their reasons while the engine stays byte for byte as it was, other content, the keys' flow
// by play mode, the autosave, the write through a part file, the save folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/launch_options.h"
#include "app/save_file.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "game/game_text.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/content_workdir.h"
#include "tools/common/level_writer.h"

// Counts the program's C++ allocations while a test asks it to (the save and load paths must make none).
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace

// GCC sees the malloc behind the replaced operator new at the free in operator delete once both are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  if (gCountAllocations) ++gAllocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr uint64_t kFrequency = 600'000;
constexpr uint64_t kCountsPerPass = kFrequency / 60;

// Offsets of fields, from the layout's section sizes.
constexpr size_t kContentAt = kSaveHeaderBytes;
constexpr size_t kOptionsAt = kContentAt + kSaveContentBytes + kSaveClockBytes;
constexpr size_t kWorldAt = kOptionsAt + kSaveOptionsBytes;
constexpr size_t kEntityCountAt = kWorldAt + kCellCount;
constexpr size_t kFirstEntityAt = kEntityCountAt + 4;
constexpr size_t kPortalCountAt = kFirstEntityAt + kMaxEntities * kSaveEntityBytes + 6 * kMaxEntities * 4;
constexpr size_t kPlayerAt = kPortalCountAt + 4 + kMaxPortals * kSavePortalBytes;
constexpr size_t kScriptAt = kWorldAt + kSaveWorldBytes + kSaveMotionBytes;
constexpr size_t kTextCountAt = kScriptAt + 4 + kMaxScriptEvents * kSaveEventBytes;
constexpr size_t kLightingAt = kScriptAt + kSaveScriptBytes;
constexpr size_t kCutsceneAt = kLightingAt + kSaveLightingBytes;
constexpr size_t kTransitionAt = kCutsceneAt + kSaveCutsceneBytes;
constexpr size_t kMessageAt = kTransitionAt + kSaveTransitionBytes;
static_assert(kMessageAt + kSaveMessageBytes + kSaveChecksumBytes == kSaveFileBytes);

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The checksum made right again after a change.
void Reseal(std::vector<uint8_t>& bytes) {
  PutLe32(bytes, bytes.size() - 4, SaveCrc32(bytes.data(), bytes.size() - 4));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// a.dat: a door ahead of the start, an enemy, a health pack, a switch and a barrel, two lights and a lightmap,
// a caption, and a portal (fading) to b.dat.
bool WriteLevels() {
  LevelBuilder a;
  a.Cell(6, 2) = kCellClosedDoor;
  a.Cell(12, 5) = kCellPortal;
  a.AddPortal(12, 5, "b.dat", 4, 4, 0, 1);
  a.AddEntity(CellCentre(9), CellCentre(2), 13);
  a.AddEntity(CellCentre(4), CellCentre(3), 11);
  a.AddEntity(CellCentre(3), CellCentre(5), 14);
  a.AddText("a caption");
  a.lighting.mode = kLightingDynamic;
  a.AddLight(CellCentre(4), CellCentre(2), 256, 200, kLightTypePulse, kLightFlagActive | kLightFlagFlicker,
             0xFFC080);
  a.AddLight(CellCentre(8), CellCentre(4), 192, 150, kLightTypeSteady, kLightFlagActive | kLightFlagLineOfSight,
             0x80C0FF);
  for (int i = 0; i < kCellCount; ++i) a.lightmap[i] = 0x101010u * static_cast<uint32_t>(i % 7 + 1);
  LevelBuilder b;
  b.startX = 4;
  b.startY = 4;
  return a.WriteTo("assets/a.dat") && b.WriteTo("assets/b.dat");
}

// A fresh engine started as the sim starts one, on a.dat, saving into saves/.
std::unique_ptr<Engine> Launch(const char* args = "tarsk a.dat") {
  headless::Reset();
  headless::SetPerformanceFrequency(kFrequency);
  headless::SetPerformanceCounter(0);
  platform::SetCommandLineText(args);
  auto engine = std::make_unique<Engine>();
  UseSaveFolder(engine->saves, "saves");
  const char* error = nullptr;
  EXPECT_TRUE(LaunchEngine(*engine, &error)) << (error != nullptr ? error : "");
  return engine;
}

// Runs passes with these keys held, one tick each.
void Passes(Engine& engine, int count, std::initializer_list<int> keys = {}) {
  headless::ReleaseAllKeys();
  for (int key : keys) headless::SetKeyDown(key, true);
  for (int i = 0; i < count; ++i) {
    headless::AdvancePerformanceCounter(kCountsPerPass);
    ASSERT_TRUE(MainLoopPass(engine));
  }
}

// The engine's bytes but the save record's own buffers and staging, which a load may write.
std::vector<uint8_t> Snapshot(const Engine& engine) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&engine);
  const size_t skip = offsetof(Engine, saves);
  std::vector<uint8_t> out(bytes, bytes + skip);
  out.insert(out.end(), bytes + skip + sizeof(SaveSlots), bytes + sizeof(Engine));
  return out;
}

class SaveFile : public ContentWorkDir {
 protected:
  void SetUp() override {
    ContentWorkDir::SetUp();
    ASSERT_TRUE(WriteLevels());
    engine_ = Launch();
    // Into play: open the door, walk, fire, the lighting and the flashlight toggled.
    Passes(*engine_, 56, {vk::kW});
    Passes(*engine_, 1, {vk::kE});
    Passes(*engine_, 30, {vk::kW, vk::kRight});
    Passes(*engine_, 1, {vk::kControl});
    Passes(*engine_, 3);
    Passes(*engine_, 1, {vk::kF});
    Passes(*engine_, 5);
    ASSERT_EQ(WriteSave(*engine_, "good"), 1);
    good_ = ReadBytes("saves/good.sav");
    ASSERT_EQ(good_.size(), kSaveFileBytes);
  }

  // Writes bytes as damaged.sav, loads it and expects the refusal with nothing live changed.
  void ExpectRefused(const std::vector<uint8_t>& bytes, SaveRefusal refusal, const std::string& reasonPart = "") {
    WriteBytes("saves/damaged.sav", bytes);
    ExpectRefusedPath("damaged", refusal, reasonPart);
  }

  void ExpectRefusedPath(const char* nameOrPath, SaveRefusal refusal, const std::string& reasonPart = "") {
    const std::vector<uint8_t> before = Snapshot(*engine_);
    EXPECT_EQ(ReadAndInstallSave(*engine_, nameOrPath), 0);
    EXPECT_EQ(engine_->saves.lastFault.refusal, refusal);
    char reason[400];
    FormatSaveFault(engine_->saves.lastFault, reason, sizeof reason);
    EXPECT_NE(std::string(reason).find(reasonPart), std::string::npos) << reason;
    EXPECT_TRUE(Snapshot(*engine_) == before) << "a refused save changed the engine: " << reason;
  }

  std::unique_ptr<Engine> engine_;
  std::vector<uint8_t> good_;
};

TEST_F(SaveFile, TheLayoutIsWrittenWholeAndReadBack) {
  std::vector<uint8_t> again(kSaveFileBytes + 8, 0xEE);
  SaveContent content;
  DigestSaveContent(engine_->game.world, content);
  EXPECT_EQ(EncodeSave(content, engine_->clock.ticksRun, engine_->game, again.data()), kSaveFileBytes);
  EXPECT_EQ(again[kSaveFileBytes], 0xEE);  // nothing written past the end
  again.resize(kSaveFileBytes);
  EXPECT_TRUE(again == good_);
  EXPECT_EQ(std::memcmp(good_.data(), "TARSKSAV\x01\x00\x00\x00", 12), 0);
  // The level file as the game opened it, with the size a demo records.
  const std::string level = "assets\\a.dat";
  EXPECT_EQ(good_[kContentAt], level.size());
  EXPECT_EQ(std::memcmp(good_.data() + kContentAt + 2, level.data(), level.size()), 0);

  auto staging = std::make_unique<SaveStaging>();
  SaveFault fault;
  ASSERT_EQ(DecodeSave(good_.data(), good_.size(), *staging, fault), 1) << static_cast<int>(fault.refusal);
  const GameState& g = engine_->game;
  EXPECT_EQ(std::memcmp(&staging->world, &g.world, sizeof g.world), 0);
  EXPECT_EQ(std::memcmp(&staging->lighting, &g.lighting, sizeof g.lighting), 0);
  EXPECT_EQ(std::memcmp(&staging->script, &g.script, sizeof g.script), 0);
  EXPECT_EQ(std::memcmp(&staging->cutscene, &g.cutscene, sizeof g.cutscene), 0);
  EXPECT_EQ(std::memcmp(&staging->message, &g.message, sizeof g.message), 0);
  EXPECT_EQ(staging->ticksRun, engine_->clock.ticksRun);
  EXPECT_EQ(staging->world.grid.cells[2 * 32 + 6], kCellOpenDoor);
}

TEST_F(SaveFile, AFileCutShortIsRefusedNamingTheFieldItEndsIn) {
  auto staging = std::make_unique<SaveStaging>();
  for (size_t length = 0; length < good_.size(); ++length) {
    SaveFault fault;
    ASSERT_EQ(DecodeSave(good_.data(), length, *staging, fault), 0) << length;
    const SaveRefusal expected = length == 0 ? SaveRefusal::kEmpty : SaveRefusal::kTruncated;
    ASSERT_EQ(fault.refusal, expected) << length;
    if (length != 0) {
      ASSERT_LE(fault.offset, length) << length;
      ASSERT_NE(std::strlen(fault.field), 0u) << length;
    }
  }
  // Through the file, at a few fields, with the engine as it was.
  for (size_t at : {size_t{5}, kContentAt + 100, kEntityCountAt + 2, kPlayerAt, kLightingAt + 999, kMessageAt,
                    kSaveFileBytes - 1}) {
    SCOPED_TRACE(at);
    ExpectRefused(std::vector<uint8_t>(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(at)),
                  SaveRefusal::kTruncated, "truncated");
  }
  std::vector<uint8_t> longer = good_;
  longer.push_back(0);
  ExpectRefused(longer, SaveRefusal::kSize, "14462");
}

TEST_F(SaveFile, AByteChangedAnywhereIsRefused) {
  auto staging = std::make_unique<SaveStaging>();
  std::vector<uint8_t> bytes = good_;
  for (size_t at = 0; at < bytes.size(); ++at) {
    bytes[at] ^= 0x10;
    SaveFault fault;
    ASSERT_EQ(DecodeSave(bytes.data(), bytes.size(), *staging, fault), 0) << at;
    SaveRefusal expected = SaveRefusal::kChecksum;
    if (at < 8)
      expected = SaveRefusal::kMagic;
    else if (at < 10)
      expected = SaveRefusal::kVersion;
    else if (at < 12)
      expected = SaveRefusal::kField;  // the reserved word
    else if (at < 16)
      expected = SaveRefusal::kSize;
    ASSERT_EQ(fault.refusal, expected) << at;
    bytes[at] ^= 0x10;
  }
  for (size_t at : {size_t{3}, size_t{9}, kOptionsAt, kWorldAt + 77, kPlayerAt + 8, kSaveFileBytes - 2}) {
    SCOPED_TRACE(at);
    bytes[at] ^= 0x01;
    ExpectRefused(bytes, at < 8 ? SaveRefusal::kMagic : at < 10 ? SaveRefusal::kVersion : SaveRefusal::kChecksum);
    bytes[at] ^= 0x01;
  }
}

TEST_F(SaveFile, FieldsOutOfTheirRangesAreRefusedWithTheirNames) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    SaveRefusal refusal;
    const char* reason;
  };
  const Case cases[] = {
      {"version", 8, 2, SaveRefusal::kVersion, "version 2"},
      {"size", 12, kSaveFileBytes + 1, SaveRefusal::kSize, "14462"},
      {"a level path without its end", kContentAt, 300, SaveRefusal::kField, "level file"},
      {"paused", kOptionsAt, 2, SaveRefusal::kField, "paused"},
      {"entities over the limit", kEntityCountAt, kMaxEntities + 1, SaveRefusal::kField, "entityCount"},
      {"a negative entity count", kEntityCountAt, 0xFFFFFFFFu, SaveRefusal::kField, "entityCount"},
      {"portals over the limit", kPortalCountAt, kMaxPortals + 1, SaveRefusal::kField, "portalCount"},
      {"events over the limit", kScriptAt, kMaxScriptEvents + 1, SaveRefusal::kField, "eventCount"},
      {"texts over the limit", kTextCountAt, kMaxTexts + 1, SaveRefusal::kField, "textCount"},
      {"an entity off the grid", kFirstEntityAt, 5000, SaveRefusal::kLevelRule, "entity 0"},
      {"an entity sprite", kFirstEntityAt + 8, 16, SaveRefusal::kLevelRule, "sprite 16"},
      {"the player's angle", kPlayerAt + 8, 512, SaveRefusal::kField, "player angle"},
      // Speeds whose 16.16 displacement overflows, a turn past a whole turn, a box wider than a cell.
      {"the run speed", kPlayerAt + 16, 131072, SaveRefusal::kField, "player runSpeed"},
      {"a negative walk speed", kPlayerAt + 12, 0xFFFFFFFFu, SaveRefusal::kField, "player walkSpeed"},
      {"the turn speed", kPlayerAt + 20, 512, SaveRefusal::kField, "player turnSpeed"},
      {"the player's radius", kPlayerAt + 24, 32, SaveRefusal::kField, "player radius"},
      // An enemy's wake range whose square overflows, and a speed beyond its behaviour byte.
      {"an entity's range", kFirstEntityAt + kMaxEntities * kSaveEntityBytes + 5 * kMaxEntities * 4, 134218112,
       SaveRefusal::kField, "entity range"},
      {"an entity's speed", kFirstEntityAt + kMaxEntities * kSaveEntityBytes + 4 * kMaxEntities * 4, 256,
       SaveRefusal::kField, "entity speed"},
      {"the weapon", kPlayerAt + 28, 3, SaveRefusal::kField, "currentWeapon"},
      {"the lighting mode", kLightingAt, 3, SaveRefusal::kLevelRule, "mode"},
      {"a light's radius", kLightingAt + 24 + 40 + 8, 0, SaveRefusal::kLevelRule, "radius"},
      {"a lightmap colour", kLightingAt + 24 + 16 * 40 + 4 * 9, 0x1000000, SaveRefusal::kLevelRule, "lightmap"},
      {"the caption", kCutsceneAt + 20, 5, SaveRefusal::kField, "captionIndex"},
      // Cutscene tracks longer than a script can make them.
      {"a camera move's span", kCutsceneAt + 60, kMaxScriptTicks + 1, SaveRefusal::kField, "move duration"},
      {"a camera turn's span", kCutsceneAt + 76, 0x80000000u, SaveRefusal::kField, "turn duration"},
      {"a fade's span", kCutsceneAt + 92, kMaxScriptTicks + 1, SaveRefusal::kField, "fade duration"},
      {"the transition", kTransitionAt, 4, SaveRefusal::kField, "transition state"},
      {"the load-error timer", kTransitionAt + 52, 181, SaveRefusal::kField, "loadErrorTimer"},
      {"the message colour", kMessageAt + 68, 0x1000000, SaveRefusal::kField, "message colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good_;
    PutLe32(bytes, c.at, c.value);
    if (c.at == kContentAt) bytes[c.at + 2] = 0;  // the path length field is a u16: 300 = 0x012C
    Reseal(bytes);
    ExpectRefused(bytes, c.refusal, c.reason);
  }
  // A camera move under way between points far off the world, whose interpolation would overflow, and one past
  // its end.
  std::vector<uint8_t> far = good_;
  PutLe32(far, kCutsceneAt + 44, 0x80000000u);
  PutLe32(far, kCutsceneAt + 52, 0x7FFFFFFFu);
  PutLe32(far, kCutsceneAt + 60, 10);
  Reseal(far);
  ExpectRefused(far, SaveRefusal::kField, "move fromX");
  std::vector<uint8_t> ended = good_;
  PutLe32(ended, kCutsceneAt + 60, 10);
  PutLe32(ended, kCutsceneAt + 64, 10);
  Reseal(ended);
  ExpectRefused(ended, SaveRefusal::kField, "move elapsed");
  // The grid as doors left it is checked as a level's grid; a text without its terminator is refused.
  std::vector<uint8_t> grid = good_;
  grid[kWorldAt + 40] = 16;
  Reseal(grid);
  ExpectRefused(grid, SaveRefusal::kLevelRule, "cell");
  // A level change under way must name its destination as a portal does.
  std::vector<uint8_t> destination = good_;
  PutLe32(destination, kTransitionAt, kTransitionFadingOut);
  std::memcpy(destination.data() + kTransitionAt + 8, "/etc/passwd", 12);
  Reseal(destination);
  ExpectRefused(destination, SaveRefusal::kField, "destFile");
  std::vector<uint8_t> message = good_;
  std::memset(message.data() + kMessageAt, 'A', kMessageCapacity);
  Reseal(message);
  ExpectRefused(message, SaveRefusal::kField, "message text");
}

TEST_F(SaveFile, NoFileAFolderAnEmptyFileAndOtherBytesAreRefused) {
  ExpectRefusedPath("nothing", SaveRefusal::kMissing, "no such save");
  ASSERT_EQ(::mkdir("saves/folder.sav", 0777), 0);
  ExpectRefusedPath("folder", SaveRefusal::kDirectory, "folder");
  ExpectRefused({}, SaveRefusal::kEmpty, "empty");
  ExpectRefused({'T', 'K', 'L', 'N', 5, 0}, SaveRefusal::kMagic, "TARSKSAV");
}

TEST_F(SaveFile, OtherContentIsRefusedNamingTheFirstFileThatDiffers) {
  // The level file changed since the save.
  {
    std::vector<uint8_t> level = ReadBytes("assets/a.dat");
    const std::vector<uint8_t> kept = level;
    level[100] ^= 1;
    WriteBytes("assets/a.dat", level);
    ExpectRefusedPath("good", SaveRefusal::kOtherContent, "level file assets\\a.dat differs");
    WriteBytes("assets/a.dat", kept);
  }
  // A texture pack where the save ran on the generated textures.
  ASSERT_TRUE(std::filesystem::create_directories("assets/textures"));
  WriteBytes("assets/textures/texturepack.bin", {1, 2, 3});
  ExpectRefusedPath("good", SaveRefusal::kOtherContent, "texture pack");
  std::filesystem::remove("assets/textures/texturepack.bin");
  // The level file gone: named as missing.
  std::filesystem::rename("assets/a.dat", "assets/away.dat");
  ExpectRefusedPath("good", SaveRefusal::kOtherContent, "a.dat is missing");
  std::filesystem::rename("assets/away.dat", "assets/a.dat");
  EXPECT_EQ(ReadAndInstallSave(*engine_, "good"), 1);
}

// A load puts the saved moment back exactly: the state as saved, and the same ticks after it.
TEST_F(SaveFile, ALoadedSaveGoesOnAsTheGameWentOn) {
  auto reference = std::make_unique<GameState>(engine_->game);
  const uint64_t ticks = engine_->clock.ticksRun;
  Passes(*engine_, 60, {vk::kW, vk::kLeft});
  ASSERT_EQ(ReadAndInstallSave(*engine_, "good"), 1);
  EXPECT_EQ(engine_->clock.ticksRun, ticks);
  // The load asked for a sound stop; the input is the one of now.
  reference->requests = engine_->game.requests;
  reference->input = engine_->game.input;
  reference->levelStaging = engine_->game.levelStaging;
  reference->tick = engine_->game.tick;
  EXPECT_EQ(std::memcmp(reference.get(), &engine_->game, sizeof(GameState)), 0);
}

TEST_F(SaveFile, TheKeysSaveAndLoadByPlayMode) {
  // Playing: F5 saves, with its message.
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaved.data());
  const std::vector<uint8_t> quick = ReadBytes("saves/quick.sav");
  ASSERT_EQ(quick.size(), kSaveFileBytes);
  const int32_t savedX = engine_->game.world.player.x;
  // Paused: F5 saves too (the pause is part of the save).
  Passes(*engine_, 1, {vk::kEscape});
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaved.data());
  Passes(*engine_, 1, {vk::kEscape});
  ASSERT_EQ(engine_->game.options.paused, 0);
  // A transition refuses it, and the quick save stays as it was.
  WriteSave(*engine_, "before");
  engine_->game.transition.state = kTransitionFadingOut;
  engine_->game.transition.fadeLevel = 3;
  std::strcpy(engine_->game.transition.destFile, "b.dat");
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaveRefused.data());
  ASSERT_EQ(ReadAndInstallSave(*engine_, "before"), 1);
  // Death: F5 is refused, F9 loads the quick save (paused, as it was taken second).
  engine_->game.world.player.dead = 1;
  Passes(*engine_, 1);  // F5 let go
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaveRefused.data());
  Passes(*engine_, 1, {vk::kF9});
  EXPECT_EQ(engine_->game.world.player.dead, 0);
  EXPECT_EQ(engine_->game.options.paused, 1);
  EXPECT_EQ(engine_->game.world.player.x, savedX);
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageLoaded.data());
  // A damaged quick save: F9 says why in a word or two, names it in full on the problem report, and
  // changes nothing else.
  std::vector<uint8_t> damaged = quick;
  damaged[kPlayerAt] ^= 4;
  WriteBytes("saves/quick.sav", damaged);
  const size_t problems = headless::Problems().size();
  const int32_t x = engine_->game.world.player.x;
  Passes(*engine_, 1);  // F9 let go
  Passes(*engine_, 1, {vk::kF9});
  EXPECT_EQ(std::string(engine_->game.message.text),
            std::string(kMessageLoadRefused.data()) + kReasonChecksum.data());
  ASSERT_EQ(headless::Problems().size(), problems + 1);
  EXPECT_NE(headless::Problems().back().find("quick.sav refused: the checksum"), std::string::npos);
  EXPECT_EQ(engine_->game.world.player.x, x);
}

TEST_F(SaveFile, EachLevelStartIsKeptAsTheAutosave) {
  // The start of a.dat, before its first tick.
  auto start = Launch();
  const std::vector<uint8_t> autosave = ReadBytes("saves/auto.sav");
  ASSERT_EQ(autosave.size(), kSaveFileBytes);
  auto staging = std::make_unique<SaveStaging>();
  SaveFault fault;
  ASSERT_EQ(DecodeSave(autosave.data(), autosave.size(), *staging, fault), 1);
  EXPECT_EQ(staging->ticksRun, 0u);
  EXPECT_EQ(std::memcmp(&staging->world, &start->game.world, sizeof(World)), 0);
  // Through the portal into b.dat: the autosave is now b.dat's start.
  engine_->game.world.player.x = CellCentre(11);
  engine_->game.world.player.y = CellCentre(5);
  engine_->game.world.player.angle = 0;
  Passes(*engine_, 60, {vk::kW});
  ASSERT_STREQ(engine_->game.world.currentLevel.path, "assets\\b.dat");
  ASSERT_EQ(DecodeSave(ReadBytes("saves/auto.sav").data(), kSaveFileBytes, *staging, fault), 1);
  EXPECT_STREQ(staging->world.currentLevel.path, "assets\\b.dat");
  EXPECT_EQ(staging->world.player.x, CellCentre(4));
  // Started from a save, the first level's start does not replace the autosave.
  auto fromSave = Launch("tarsk --load=good");
  EXPECT_STREQ(fromSave->game.world.currentLevel.path, "assets\\a.dat");
  EXPECT_EQ(std::string(fromSave->game.message.text), kMessageLoaded.data());
  ASSERT_EQ(DecodeSave(ReadBytes("saves/auto.sav").data(), kSaveFileBytes, *staging, fault), 1);
  EXPECT_STREQ(staging->world.currentLevel.path, "assets\\b.dat");
}

long AllocationsOf(void (*run)(Engine&), Engine& engine) {
  gAllocations = 0;
  gCountAllocations = true;
  run(engine);
  gCountAllocations = false;
  return gAllocations.load();
}

// The flows, and the reader's refusals (the refusal's problem line aside: the headless platform keeps its
// lines in a vector of strings, a record of the test's own).
TEST_F(SaveFile, SavingAndLoadingAllocateNothing) {
  EXPECT_EQ(AllocationsOf([](Engine& e) { QuickSave(e); }, *engine_), 0);
  EXPECT_EQ(AllocationsOf([](Engine& e) { EXPECT_EQ(LoadSaveShown(e, kQuickSaveName), 1); }, *engine_), 0);
  EXPECT_EQ(AllocationsOf([](Engine& e) { Autosave(e); }, *engine_), 0);
  EXPECT_EQ(AllocationsOf([](Engine& e) { EXPECT_EQ(ReadAndInstallSave(e, "nothing"), 0); }, *engine_), 0);
  std::vector<uint8_t> damaged = good_;
  damaged[kPlayerAt] ^= 1;
  WriteBytes("saves/damaged.sav", damaged);
  EXPECT_EQ(AllocationsOf([](Engine& e) { EXPECT_EQ(ReadAndInstallSave(e, "damaged"), 0); }, *engine_), 0);
}

TEST_F(SaveFile, AFailedWriteLeavesTheOldSave) {
  Passes(*engine_, 1, {vk::kF5});
  const std::vector<uint8_t> old = ReadBytes("saves/quick.sav");
  // The part file cannot be made: a folder of its name is in the way.
  ASSERT_EQ(::mkdir("saves/quick.sav.part", 0777), 0);
  Passes(*engine_, 10, {vk::kW});
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaveFailed.data());
  EXPECT_TRUE(ReadBytes("saves/quick.sav") == old);
  EXPECT_NE(headless::Problems().back().find("cannot write the save saves/quick.sav"), std::string::npos);
  // Without a save folder nothing is written, and F5 says so.
  UseSaveFolder(engine_->saves, "");
  Passes(*engine_, 1, {vk::kF5});
  EXPECT_EQ(std::string(engine_->game.message.text), kMessageSaveFailed.data());
}

// Sets an environment variable for the life of the scope, and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(SaveFolder, FollowsTheDataHomeRules) {
  ScopedEnv home("HOME", "/home/ann");
  char out[kPathCapacity];
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
    ASSERT_TRUE(platform::UserSaveFolder(out, sizeof out));
    EXPECT_STREQ(out, "/data/home/tarsk/saves/");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative");  // not absolute: ignored
    ASSERT_TRUE(platform::UserSaveFolder(out, sizeof out));
    EXPECT_STREQ(out, "/home/ann/.local/share/tarsk/saves/");
    EXPECT_FALSE(platform::UserSaveFolder(out, 10));
    EXPECT_STREQ(out, "");
  }

  SaveSlots slots;
  ASSERT_TRUE(UseSaveFolder(slots, "/s"));
  EXPECT_TRUE(SaveFilePath(slots, "quick", out, sizeof out));
  EXPECT_STREQ(out, "/s/quick.sav");
  EXPECT_TRUE(SaveFilePath(slots, "mine.sav", out, sizeof out));
  EXPECT_STREQ(out, "/s/mine.sav");
  EXPECT_TRUE(SaveFilePath(slots, "elsewhere/x.sav", out, sizeof out));
  EXPECT_STREQ(out, "elsewhere/x.sav");
  EXPECT_FALSE(SaveFilePath(slots, "", out, sizeof out));
}

}  // namespace

namespace {

TEST(LoadArgument, IsTheFirstArgumentAndNeverALevel) {
  auto engine = std::make_unique<Engine>();
  const struct {
    const char* line;
    const char* load;
    const char* level;
  } cases[] = {
      {"tarsk --load=quick", "quick", ""},
      {"tarsk --load=/home/ann/keep.sav noweapons", "/home/ann/keep.sav", ""},
      {"tarsk \"--load=my save\"", "my save", ""},
      {"tarsk a.dat --load=quick", "", "a.dat"},  // only the first argument
      {"tarsk --load", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    platform::SetCommandLineText(c.line);
    ParseCommandLine(*engine);
    EXPECT_STREQ(engine->saves.launchLoad, c.load);
    EXPECT_STREQ(engine->levelPathArgument, c.level);
  }
}

}  // namespace
