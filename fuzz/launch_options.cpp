// Fuzzes the launch options: the input is the project file's bytes, a NUL, then the command line (without a
// NUL the whole input is the command line and there is no project file). The options may change only the
// game options, the player's weapon fields, the level argument and the save to start from (a first argument
// "--load=NAME"); the argument stays a string of at most 258
// characters that begins with '-' only as "--preview:". The first level then starts from that argument as the
// game starts it (a preview argument stops there, as the program hands it to the preview server).
// Fuzzed code: app/launch_options.cpp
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
  uint64_t startHash = 0;
  uint64_t run = 0;
};

// What the options may reach, hashed on every run (the whole engine is compared on a sample): the shell and
// the clock, the records from the level argument to the save folder, and the game state.
constexpr fuzz::Range kReached[] = {
    {0, offsetof(Engine, atlas)},
    {offsetof(Engine, levelPathArgument), offsetof(Engine, sound) - offsetof(Engine, levelPathArgument)},
    {offsetof(Engine, game), sizeof(GameState)},
};

uint64_t HashReached(const Engine& engine) {
  uint64_t h = 0;
  for (const fuzz::Range& r : kReached)
    h = h * 31 + fuzz::HashBytes(reinterpret_cast<const uint8_t*>(&engine) + r.offset, r.size);
  return h;
}

void CopyReached(Engine& to, const Engine& from) {
  for (const fuzz::Range& r : kReached) {
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + r.offset, reinterpret_cast<const uint8_t*>(&from) + r.offset,
                r.size);
  }
}

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    Engine& e = *f->start;
    BuildStaticTables(e);
    ResetLighting(e.game.lighting);
    f->startHash = HashReached(e);
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  Engine& engine = *f.engine;
  const bool full = f.run++ % fuzz::NoChange::kFullEvery == 0;
  if (full) {
    std::memcpy(static_cast<void*>(&engine), f.start.get(), sizeof(Engine));
  } else {
    CopyReached(engine, *f.start);
  }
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

  // Everything else as it was: put the start's values of the things the options may set in and compare.
  if (full) {
    std::memcpy(static_cast<void*>(f.expected.get()), f.start.get(), sizeof(Engine));
    f.expected->game.options = engine.game.options;
    f.expected->game.world.player = engine.game.world.player;
    std::memcpy(f.expected->levelPathArgument, engine.levelPathArgument, sizeof engine.levelPathArgument);
    f.expected->previewLaunch = engine.previewLaunch;
    std::memcpy(f.expected->saves.launchLoad, engine.saves.launchLoad, sizeof engine.saves.launchLoad);
    fuzz::Check(std::memcmp(f.expected.get(), &engine, sizeof(Engine)) == 0,
                "the launch options changed other state");
  } else {
    const GameOptions options = engine.game.options;
    const PlayerState set = engine.game.world.player;
    char argument[sizeof engine.levelPathArgument];
    std::memcpy(argument, engine.levelPathArgument, sizeof argument);
    const PreviewLaunch preview = engine.previewLaunch;
    char load[sizeof engine.saves.launchLoad];
    std::memcpy(load, engine.saves.launchLoad, sizeof load);
    engine.game.options = f.start->game.options;
    engine.game.world.player = f.start->game.world.player;
    std::memcpy(engine.levelPathArgument, f.start->levelPathArgument, sizeof argument);
    engine.previewLaunch = f.start->previewLaunch;
    std::memcpy(engine.saves.launchLoad, f.start->saves.launchLoad, sizeof load);
    fuzz::Check(HashReached(engine) == f.startHash, "the launch options changed other state");
    engine.game.options = options;
    engine.game.world.player = set;
    std::memcpy(engine.levelPathArgument, argument, sizeof argument);
    engine.previewLaunch = preview;
    std::memcpy(engine.saves.launchLoad, load, sizeof load);
  }
  // A save to start from only from a first argument "--load=...", and a string within its room.
  const char* load = engine.saves.launchLoad;
  fuzz::Check(load[0] == '\0' || line.find("--load=") != std::string::npos, "a save to load from no --load=");
  fuzz::Check(std::memchr(load, '\0', sizeof engine.saves.launchLoad) != nullptr, "the save to load is no string");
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
  fuzz::CheckPlayerInAnOpenCell(world, "the first level");
  return 0;
}
