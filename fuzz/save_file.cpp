// Fuzzes the save reader: the input is a save file's bytes, read with ReadAndInstallSave into a running engine.
// An input of a save's size gets its checksum made right first, so that mutations of real saves reach the
// field, level and content checks. A refused save must leave the engine (all but the save record's own
// buffers and staging) as it was: the game state and the clock by hash on every run, the whole engine byte
// for byte on a sample; an accepted one is played for some ticks and drawn, so
// whatever the reader lets in is safe to run.
// Fuzzed code: app/save_file.cpp
#include "app/save_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/engine.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "fuzz/fuzz_support.h"
#include "game/game_tick.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "tools/common/level_writer.h"

namespace {

constexpr int32_t kTicksPlayed = 40;
constexpr size_t kSavesOffset = offsetof(Engine, saves);

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<GameState> start = std::make_unique<GameState>();  // the built-in level, as started
  std::vector<uint8_t> bytes;
  fuzz::NoChange noChange;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    Engine& e = *f->engine;
    BuildStaticTables(e);
    ResetLighting(e.game.lighting);
    BuildBuiltInLevel(e.game);
    ClearEffects(e.game.requests);
    *f->start = e.game;
    UseSaveFolder(e.saves, "saves");
    // The level the seeds with a level file ran on (fuzz/seeds/make_seeds.cpp).
    fuzz::Check(FullLevel().WriteTo("assets/full.dat"), "cannot write the seeds' level");
    std::filesystem::create_directories("saves");
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  Engine& engine = *f.engine;
  engine.game = *f.start;
  engine.clock = TickClock{};
  headless::Reset();
  f.bytes.assign(data, data + size);
  if (size == kSaveFileBytes) {
    const uint32_t crc = SaveCrc32(f.bytes.data(), size - kSaveChecksumBytes);
    for (int i = 0; i < 4; ++i) f.bytes[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  fuzz::WriteBytes("saves/fuzz.sav", f.bytes.data(), f.bytes.size());

  f.noChange.Before(engine,
                    {{offsetof(Engine, game), sizeof(GameState)}, {offsetof(Engine, clock), sizeof(TickClock)}},
                    {kSavesOffset, sizeof(SaveSlots)});
  if (ReadAndInstallSave(engine, "fuzz") == 0) {
    fuzz::Check(engine.saves.lastFault.refusal != SaveRefusal::kNone, "a refused save gave no reason");
    fuzz::Check(f.noChange.Unchanged(), "a refused save changed live state");
    char reason[512];
    FormatSaveFault(engine.saves.lastFault, reason, sizeof reason);
    return 0;
  }

  // Play the accepted save: walk, turn, fire, use, the lighting keys, the cutscene.
  for (int32_t tick = 0; tick < kTicksPlayed; ++tick) {
    const uint8_t bits = data[static_cast<size_t>(tick) * 97 % size];
    InputState& input = engine.game.input;
    input.forward = bits & 1;
    input.turnLeft = (bits >> 1) & 1;
    input.firePressed = (bits >> 2) & 1;
    input.usePressed = (bits >> 3) & 1;
    input.lightingModePressed = (bits >> 4) & 1;
    input.flashlightPressed = (bits >> 5) & 1;
    input.cutscenePressed = (bits >> 6) & 1;
    input.restartPressed = (bits >> 7) & 1;
    GameTick(engine.game);
    ClearEffects(engine.game.requests);  // as the tick clock takes it
    if (tick % 16 == 3) DrawAndPresentFrame(engine);
  }
  DrawAndPresentFrame(engine);
  return 0;
}
