// tarsk-frames: renders the same view N times, for counting the work of one frame under a profiler
// (valgrind --tool=callgrind build/bin/tarsk-frames --scene busy --mode 2 --frames 100). Prints a checksum
// of the last frame; --png writes it. --pose replaces the scene's view pose. The scene game is the game's own
// start in the working directory (its texture pack and first level, as the game finds them); --composed draws
// the game's whole frame (HUD, overlay, minimap, fades) instead of the 3D view alone.
//
//   tarsk-frames [--scene start|busy|game] [--mode 0|1|2] [--frames N] [--pose X Y ANGLE] [--composed]
//                [--png FILE]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "app/usage.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "game/level_start.h"
#include "render/frame_compose.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "tools/common/busy_scene.h"
#include "tools/common/png_io.h"
#include "tools/common/tool_usage.h"
#include "tools/common/whole_file.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

namespace {

// Parses the options, fills one heap-allocated Engine with the chosen scene, then draws from the
// same frame source into the same frame buffer as often as asked. Nothing here steps the game
// between frames, so each pass starts from the same game state. The order matters: static tables,
// then the scene, then the mode and pose overrides, and only then the frame source taken from the
// game. Bad options return through Usage before an engine is built, and the checksum is printed
// before the PNG is attempted.
constexpr const char* kUsage =
    "usage: tarsk-frames [--scene start|busy|game] [--mode 0|1|2] [--frames N] [--pose X Y ANGLE] [--composed]\n"
    "                    [--png FILE]\n"
    "       tarsk-frames --help | -h | --version\n";

constexpr const char* kHelp =
    "\n"
    "Renders the same view N times, for counting the work of one frame under a profiler, and prints a\n"
    "checksum of the last frame.\n"
    "\n"
    "  --scene start|busy|game\n"
    "                       the built-in level at its start, a scene with every light, or the game's own\n"
    "                       start in the working folder: its texture pack and first level (default start)\n"
    "  --mode 0|1|2         lighting mode: off, baked, dynamic (default: the scene's)\n"
    "  --frames N           frames to render, at least 1 (default 1)\n"
    "  --pose X Y ANGLE     the view pose: world units and 1/512 turns (default: the scene's)\n"
    "  --composed           draw the game's whole frame: HUD, overlay, minimap and fades over the view\n"
    "  --png FILE           write the last frame as a PNG\n"
    "\n"
    "Exit status: 0 on success, 1 when the PNG cannot be written, 2 for bad usage.\n";

int Usage(const std::string& problem) { return FailUsage("tarsk-frames", problem); }

}  // namespace

int main(int argc, char** argv) {
  std::string scene = "start";
  // -1 means no override: the start and game scenes then keep the mode they were set up with, and
  // busy falls back to kLightingDynamic.
  int mode = -1;
  long frames = 1;
  const char* png = nullptr;
  int32_t pose[3] = {};
  bool hasPose = false;
  bool composed = false;
  for (int i = 1; i < argc; ++i) {
    int exitCode = 0;
    if (AnswerHelpOrVersion(argv[i], "tarsk-frames", kUsage, kHelp, &exitCode)) return exitCode;
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--scene") == 0 && hasValue) {
      scene = argv[++i];
    } else if (std::strcmp(argv[i], "--mode") == 0 && hasValue) {
      mode = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      frames = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--pose") == 0 && i + 3 < argc) {
      // The branch condition i + 3 < argc keeps these three reads inside argv; the values are then
      // skipped together by i += 3.
      pose[0] = std::atoi(argv[i + 1]);
      pose[1] = std::atoi(argv[i + 2]);
      pose[2] = std::atoi(argv[i + 3]);
      hasPose = true;
      i += 3;
    } else if (std::strcmp(argv[i], "--png") == 0 && hasValue) {
      png = argv[++i];
    } else if (std::strcmp(argv[i], "--composed") == 0) {
      composed = true;
    } else if (std::strcmp(argv[i], "--pose") == 0) {
      // Reached only when the --pose branch above was passed over because fewer than three
      // arguments follow.
      return Usage("--pose needs three values: X Y ANGLE");
    } else if (std::strcmp(argv[i], "--scene") == 0 || std::strcmp(argv[i], "--mode") == 0 ||
               std::strcmp(argv[i], "--frames") == 0 || std::strcmp(argv[i], "--png") == 0) {
      // These names match here only as the last argument, since the branches above take them
      // whenever a value follows.
      return Usage(std::string(argv[i]) + " needs a value");
    } else {
      return Usage("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  if (scene != "start" && scene != "busy" && scene != "game") {
    return Usage("--scene is start, busy or game, not '" + scene + "'");
  }
  if (mode < -1 || mode > 2) return Usage("--mode is 0, 1 or 2");
  // atol gives 0 for text that does not start with a number, so "--frames abc" is refused here as
  // well.
  if (frames < 1) return Usage("--frames needs a number of at least 1");

  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  if (scene == "busy") {
    // This builder takes the mode as an argument, so the default has to be settled before the call
    // instead of being overridden after it as in the other scenes.
    BuildBusyLitScene(engine->game, mode < 0 ? kLightingDynamic : mode);
  } else if (scene == "game") {
    LoadTexturePack(engine->atlas, engine->textureStaging);
    StartFirstLevel(engine->game, "");
    // Written after the level has started, so the option has the last word over whatever mode the
    // start left.
    if (mode >= 0) engine->game.lighting.settings.mode = mode;
  } else {
    BuildBuiltInLevel(engine->game);
    if (mode >= 0) engine->game.lighting.settings.mode = mode;
  }

  if (hasPose) {
    engine->game.world.player.x = pose[0];
    engine->game.world.player.y = pose[1];
    // The mask wraps an angle outside one turn, negative ones included, back into range.
    engine->game.world.player.angle = pose[2] & kAngleMask;
  }

  // Taken after the scene, mode and pose are in place, and used unchanged for every frame.
  const FrameSource source = FrameSourceOf(engine->game);
  for (long i = 0; i < frames; ++i) {
    if (composed) {
      ComposeFrame(engine->render, source, engine->atlas, kGameFrameLayers);
      // Works on the frame ComposeFrame has just drawn, so it comes second and is given the same
      // layers.
      FinishFrame(engine->render.frame, source, kGameFrameLayers);
    } else {
      RenderView(engine->render, source, engine->atlas);
    }
  }

  uint32_t sum = 0;
  // The multiplication makes the sum depend on pixel order: pixels 1, 2 give 33, while 2, 1 give
  // 63. Unsigned arithmetic wraps at 32 bits, so a large frame cannot overflow into undefined
  // behaviour.
  for (uint32_t pixel : engine->render.frame.pixels) sum = sum * 31u + pixel;
  std::printf("%ld frames of %s in mode %d, checksum %08x\n", frames, scene.c_str(),
              engine->game.lighting.settings.mode, sum);
  // Cleared so that a nonzero value after WritePng does not come from an earlier call; if it is
  // still zero, the message falls back to a fixed text.
  errno = 0;
  if (png != nullptr && !WritePng(png, engine->render.frame.pixels, kScreenWidth, kScreenHeight)) {
    std::fprintf(stderr, "tarsk-frames: %s: cannot write: %s\n", png,
                 errno != 0 ? FileErrorText(errno) : "the PNG was not written");
    return 1;
  }
  return 0;
}
