// Fuzzes the launch options: the input is the project file's bytes, a NUL, then the command line (without a
// NUL the whole input is the command line and there is no project file). The options may change only the
// game options, the player's weapon fields and the level argument; the argument stays a string of at most 258
// characters that begins with '-' only as "--preview:". The first level then starts from that argument as the
// game starts it (a preview argument stops there, as the program hands it to the preview server).
#include "app/launch_options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "fuzz/fuzz_support.h"
#include "game/level_install.h"
#include "game/level_start.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "preview/preview_block.h"

namespace {

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<Engine> start = std::make_unique<Engine>();
  std::unique_ptr<Engine> expected = std::make_unique<Engine>();
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    Engine& e = *f->start;
    BuildStaticTables(e);
    ResetLighting(e.game.lighting);
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  Engine& engine = *f.engine;
  std::memcpy(static_cast<void*>(&engine), f.start.get(), sizeof(Engine));
  headless::Reset();

  const auto* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  std::string line;
  if (nul == nullptr) {
    std::remove(kProjectFileName);
    line.assign(text, size);
  } else {
    const size_t projectBytes = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
    fuzz::WriteBytes(kProjectFileName, data, projectBytes);
    line.assign(text + projectBytes + 1, size - projectBytes - 1);
  }
  platform::SetCommandLineText(line.c_str());  // ends at a second NUL

  ReadLaunchOptions(engine);

  // Everything else as it was: copy the three things the options may set over the start state and compare.
  std::memcpy(static_cast<void*>(f.expected.get()), f.start.get(), sizeof(Engine));
  f.expected->game.options = engine.game.options;
  f.expected->game.world.player = engine.game.world.player;
  std::memcpy(f.expected->levelPathArgument, engine.levelPathArgument, sizeof engine.levelPathArgument);
  f.expected->previewLaunch = engine.previewLaunch;
  fuzz::Check(std::memcmp(f.expected.get(), &engine, sizeof(Engine)) == 0,
              "the launch options changed other state");
  const PlayerState& player = engine.game.world.player;
  const PlayerState fresh;
  fuzz::Check(player.x == fresh.x && player.health == fresh.health && player.ammo == fresh.ammo,
              "the launch options changed the player's pose or stats");

  const size_t length = strnlen(engine.levelPathArgument, sizeof engine.levelPathArgument);
  fuzz::Check(length <= static_cast<size_t>(kLevelPathArgumentMaxChars), "the level argument is too long");
  fuzz::Check(engine.levelPathArgument[0] != '-', "an option word became the level argument");
  fuzz::Check(engine.previewLaunch.requested == 0 || engine.levelPathArgument[0] == '\0',
              "a preview argument became the level argument");
  if (engine.previewLaunch.requested != 0) return 0;

  StartFirstLevel(engine.game, engine.levelPathArgument);
  const World& world = engine.game.world;
  const PlayerState& p = world.player;
  fuzz::Check(p.x >= 0 && p.x < kGridSize * kCellSize && p.y >= 0 && p.y < kGridSize * kCellSize,
              "the first level put the player outside the grid");
  fuzz::Check(IsEnterableCode(GetCell(world.grid, p.x / kCellSize, p.y / kCellSize)),
              "the first level put the player in a wall");
  return 0;
}
