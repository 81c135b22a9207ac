// Fuzzes the level loader, every file version: the input is a level file's bytes, loaded with LoadLevel into
// a running engine. A refused file must leave everything but the loader's staging record as it was (the game
// state's hash on every run, the whole engine byte for byte on a sample); an accepted one is played for some ticks
// and drawn, so whatever the loader lets in is safe to run.
// Fuzzed code: game/level_file.cpp game/level_load.cpp world/level_rules.cpp
#include "game/level_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/engine.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "fuzz/fuzz_support.h"
#include "game/game_tick.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"

namespace {

constexpr int32_t kTicksPlayed = 40;
constexpr size_t kStagingOffset = offsetof(Engine, game) + offsetof(GameState, levelStaging);

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<GameState> start = std::make_unique<GameState>();  // the built-in level, as started
  fuzz::NoChange noChange;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    Engine& e = *f->engine;
    BuildStaticTables(e);
    ResetLighting(e.game.lighting);
    BuildBuiltInLevel(e.game);
    *f->start = e.game;
    return f;
  }();
  return *fixture;
}

// The keys held and pressed in one tick, from one input byte (the file's bytes, read cyclically).
void PressKeys(InputState& input, uint8_t bits, int32_t tick) {
  input.forward = bits & 1;
  input.turnLeft = (bits >> 1) & 1;
  input.strafeRight = (bits >> 2) & 1;
  input.run = (bits >> 3) & 1;
  input.firePressed = (bits >> 4) & 1;
  input.usePressed = (bits >> 5) & 1;
  input.cutscenePressed = tick == 2 ? 1 : 0;
  input.skipPressed = tick == 30 ? 1 : 0;
  input.lightingModePressed = (bits >> 6) & 1;
  input.flashlightPressed = (bits >> 7) & 1;
  input.weaponPressed[tick % 3] = tick % 7 == 0 ? 1 : 0;
  input.restartPressed = tick % 11 == 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  Engine& engine = *f.engine;
  engine.game = *f.start;
  headless::Reset();
  fuzz::WriteBytes("assets/fuzz.dat", data, size);

  f.noChange.Before(engine, {{offsetof(Engine, game), kStagingOffset - offsetof(Engine, game)}},
                    {kStagingOffset, sizeof(LevelStaging)});
  LevelLoadError error;
  if (LoadLevel(engine.game, "fuzz.dat", kUseFileStartPose, 0, 0, &error) == 0) {
    fuzz::Check(error.rule != LevelRule::kNone, "a refused load gave no reason");
    fuzz::Check(f.noChange.Unchanged(), "a refused load changed live state");
    char reason[256];
    FormatLevelLoadError(error, reason, sizeof reason);
    return 0;
  }
  fuzz::Check(error.rule == LevelRule::kNone, "an accepted load gave a reason");

  // Play the accepted level: walk, turn, fire, use, play and skip the cutscene, restart.
  for (int32_t tick = 0; tick < kTicksPlayed; ++tick) {
    PressKeys(engine.game.input, size == 0 ? 0 : data[static_cast<size_t>(tick) * 97 % size], tick);
    GameTick(engine.game);
    ClearEffects(engine.game.requests);  // as the tick clock takes it
    if (tick % 16 == 3) DrawAndPresentFrame(engine);
  }
  DrawAndPresentFrame(engine);
  return 0;
}
