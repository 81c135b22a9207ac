// tarsk-preview: a reference level editor for the preview protocol. Creates the shared block, starts the
// engine as its render server, fills a request from a level file and the options, writes each frame it gets
// back as a PNG, then stops the server and reports its exit code.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/usage.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "platform/editor_host.h"
#include "preview/preview_block.h"
#include "preview/preview_server.h"
#include "tools/common/png_io.h"
#include "tools/common/preview_client.h"
#include "tools/common/tool_usage.h"
#include "tools/preview/caption_text.h"
#include "world/texture_atlas.h"

namespace {

// Turns the options into a request in a shared block and takes a PreviewClient through its life:
// create the block, fill it, check it, start the server, ask for frames one at a time, stop. The
// block carries the request out and the pixels back; from one frame to the next main changes only
// its light phase and camera angle. Options, level, texture pack and request are all settled
// before a server is started. Fail exits the process, so once the block exists each failing path
// closes the client first.
constexpr int kFrameTimeoutMs = 10'000;
constexpr int kEngineByHandTimeoutMs = 60'000;  // --no-engine: the first frame waits for someone to start one
constexpr int kStopTimeoutMs = 5'000;

const char kUsage[] =
    "usage: tarsk-preview [options]\n"
    "Renders frames through the engine's preview server and writes them as PNG files.\n"
    "  --engine PATH     the engine to start (default: tarsk beside this program)\n"
    "  --level FILE      the level to show: grid, entities, colours, lighting and start pose\n"
    "                    (default: the built-in level)\n"
    "  --x N, --y N      camera position in world units (default: centre of the start cell)\n"
    "  --angle N         camera angle in 1/512 turns (default: the start angle)\n"
    "  --mode N          lighting mode: 0 off, 1 baked, 2 dynamic (default: the level's)\n"
    "  --phase N         light animation counter to render at (default 1)\n"
    "  --caption TEXT    draw the cutscene look with this caption (UTF-8; \\n breaks a line)\n"
    "  --fade N          draw the cutscene look with fade level N (0..16)\n"
    "  --textures PACK   send the textures of this texture pack (default: the generated textures)\n"
    "  --frames N        frames to request (default 1); each turns the camera by --turn\n"
    "  --turn N          angle units added per frame (default 0)\n"
    "  --out FILE        the PNG to write (default preview.png); with several frames FILE.NNN.png\n"
    "  --name NAME       the shared block's name (default: tarsk-preview-PID-N)\n"
    "  --no-engine       start no engine: print the block's name and wait for an engine started with\n"
    "                    --preview:NAME by someone else to serve the frames\n"
    "  --hold            after the frames, keep the block and the engine until this program is ended\n"
    "  --help            this text\n"
    "Exit status: 0 when every frame is written and the engine exits with 0, 1 when something fails on the\n"
    "way (the level, the texture pack, the request, the engine, a frame), 2 for bad usage.\n";

// A failure on the way: one line naming the tool, exit code 1.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tarsk-preview: %s\n", message.c_str());
  // std::exit does not destroy the locals of main, so a caller that holds the block must close the
  // client before coming here.
  std::exit(1);
}

[[noreturn]] void BadUsage(const std::string& problem) { ExitBadUsage("tarsk-preview", problem); }

// Keeps frame numbers within 000 to 999, the three digits FramePath writes.
constexpr uint32_t kMaxFrames = 1000;

// A whole number from low to high; anything else names the option and that range.
uint32_t ParseNumber(const char* option, const char* text, uint32_t low = 0, uint32_t high = 0xFFFFFFFFu) {
  char* end = nullptr;
  errno = 0;
  // Base 0 also accepts hexadecimal and octal: 0x10 is 16 and 010 is 8.
  unsigned long long value = std::strtoull(text, &end, 0);
  // The first-digit test refuses empty text, leading spaces and signs; strtoull alone would take
  // "-1" and wrap it to a huge value. The range is compared before the value is narrowed.
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value < low || value > high) {
    BadUsage(std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not '" + text + "'");
  }
  return static_cast<uint32_t>(value);
}

// The has flags tell a given 0 from an option left out, because the defaults for position, angle
// and mode come from the level. The other numbers carry their defaults here.
struct Options {
  std::string enginePath;
  std::string levelPath;
  std::string texturesPath;
  std::string outPath = "preview.png";
  std::string name;
  bool hasX = false, hasY = false, hasAngle = false, hasMode = false;
  uint32_t x = 0, y = 0, angle = 0, mode = 0;
  uint32_t phase = 1;
  // Set by --caption and by --fade alike, so --fade 0 still asks for the cutscene look.
  bool look = false;
  std::string caption;  // Windows-1251 bytes
  uint32_t fade = 0;
  uint32_t frames = 1;
  uint32_t turn = 0;
  bool startEngine = true;
  bool hold = false;
};

// The engine beside this program: build/bin/tarsk next to build/bin/tarsk-preview.
std::string EngineBesideUs() {
  std::string engine = std::string("tarsk") + platform::ProgramFileSuffix();
  char self[4096];
  // Without our own path the bare program name is returned.
  if (!platform::ThisProgramPath(self, sizeof self)) return engine;
  std::string path(self);
  size_t slash = path.find_last_of("/\\");
  // The cut keeps the slash: build/bin/tarsk-preview leaves build/bin/, to which the engine's name
  // is added.
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + engine;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    int exitCode = 0;
    if (AnswerHelpOrVersion(argv[i], "tarsk-preview", kUsage, "", &exitCode)) std::exit(exitCode);
    if (option == "--no-engine") {
      o.startEngine = false;
      continue;
    }
    if (option == "--hold") {
      o.hold = true;
      continue;
    }
    // This list and the chain of comparisons below must name the same options: one missing here is
    // refused as unknown, and one missing there would have its value swallowed without effect.
    static const char* const kValueOptions[] = {"--engine", "--level",  "--textures", "--out",    "--name",
                                                "--x",      "--y",      "--angle",    "--mode",   "--phase",
                                                "--fade",   "--frames", "--turn",     "--caption"};
    bool takesValue = false;
    for (const char* known : kValueOptions) takesValue = takesValue || option == known;
    // Tested before the value is looked for, so a misspelt last option is reported as unknown and
    // not as lacking a value.
    if (!takesValue) BadUsage("unknown option '" + option + "'");
    if (i + 1 >= argc) BadUsage(option + " needs a value");
    const char* value = argv[++i];
    if (option == "--engine")
      o.enginePath = value;
    else if (option == "--level")
      o.levelPath = value;
    else if (option == "--textures")
      o.texturesPath = value;
    else if (option == "--out")
      o.outPath = value;
    else if (option == "--name")
      o.name = value;
    else if (option == "--x")
      o.hasX = true, o.x = ParseNumber("--x", value);
    else if (option == "--y")
      o.hasY = true, o.y = ParseNumber("--y", value);
    else if (option == "--angle")
      o.hasAngle = true, o.angle = ParseNumber("--angle", value);
    else if (option == "--mode")
      o.hasMode = true, o.mode = ParseNumber("--mode", value);
    else if (option == "--phase")
      o.phase = ParseNumber("--phase", value);
    else if (option == "--fade")
      o.look = true, o.fade = ParseNumber("--fade", value);
    else if (option == "--frames")
      o.frames = ParseNumber("--frames", value, 1, kMaxFrames);
    else if (option == "--turn")
      o.turn = ParseNumber("--turn", value);
    else if (option == "--caption") {
      std::string why;
      if (!CaptionFromUtf8(value, &o.caption, &why)) BadUsage("--caption: " + why);
      o.look = true;
    }
  }
  // Filled in after the loop, so the program path is looked up and a name made up only when the
  // options gave none.
  if (o.enginePath.empty()) o.enginePath = EngineBesideUs();
  if (o.name.empty()) o.name = UniquePreviewName("tarsk-preview");
  return o;
}

std::string FramePath(const Options& o, uint32_t frame) {
  // A single frame goes to the path exactly as given, whatever its ending.
  if (o.frames == 1) return o.outPath;
  std::string base = o.outPath;
  // Frame 2 of several becomes a.002.png for both a.png and a. The size test leaves a path that is
  // nothing but ".png" whole.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  char number[16];
  std::snprintf(number, sizeof number, ".%03u.png", frame);
  return base + number;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  // Checked before any level or texture work; with --no-engine the path is not used at all.
  if (o.startEngine && !platform::IsProgramFile(o.enginePath.c_str())) {
    Fail("no engine to start at '" + o.enginePath + "' (use --engine)");
  }

  auto level = std::make_unique<LevelStaging>();
  if (o.levelPath.empty()) {
    StageBuiltInLevel(*level);
  } else {
    LevelLoadError error;
    if (StageLevelFromExactPath(*level, o.levelPath.c_str(), kUseFileStartPose, 0, 0, &error) == 0) {
      char reason[256];
      Fail("cannot use the level '" + o.levelPath + "': " + FormatLevelLoadError(error, reason, sizeof reason));
    }
  }

  auto atlas = std::make_unique<TextureAtlas>();
  if (!o.texturesPath.empty()) {
    auto staging = std::make_unique<TexturePackStaging>();
    // The whole slot array goes into the block later, so the atlas is filled before the pack is
    // loaded into it; a slot the pack left alone would then hold a generated texture.
    GenerateTextures(*atlas);
    TexturePackError error;
    if (LoadTexturePackFrom(o.texturesPath.c_str(), *atlas, *staging, &error) == 0) {
      char reason[160];
      Fail("cannot use the texture pack '" + o.texturesPath +
           "': " + FormatTexturePackError(error, reason, sizeof reason));
    }
  }

  PreviewClient client;
  std::string why;
  if (!CreatePreviewBlock(client, o.name, platform::CurrentProcessId(), &why)) Fail(why);
  PreviewBlock& block = *client.block;
  FillPreviewRequest(block, *level);
  // The overrides follow FillPreviewRequest, which puts the level's own values in the block; the
  // other way round they would be lost.
  if (o.hasX) block.cameraX = o.x;
  if (o.hasY) block.cameraY = o.y;
  if (o.hasAngle) block.cameraAngle = o.angle;
  if (o.hasMode) block.lightingMode = o.mode;
  block.cutsceneLook = o.look ? 1u : 0u;
  block.cutsceneFade = o.fade;
  // CaptionFromUtf8 has limited the length to 95 bytes; without --caption it is 0 and nothing is
  // copied.
  std::memcpy(block.caption, o.caption.data(), o.caption.size());
  block.textureGeneration = kNoTextureGeneration;  // keep the engine's generated textures
  if (!o.texturesPath.empty()) {
    std::memcpy(block.textures, atlas->slots, sizeof block.textures);
    // Replaces the "no textures" mark set above, once the slots themselves are in place.
    block.textureGeneration = 1;
  }
  // Every frame's request is checked by the engine's own rules before the engine is started (the turn only
  // changes the angle, which is masked), so a refusal names its field here.
  {
    PreviewRequest request;
    auto copy = std::make_unique<LevelStaging>();
    // The check runs on a copy read back out of the block, and the enclosing scope frees that copy
    // before the engine starts.
    CopyPreviewRequest(block, request, *copy);
    char refusal[256] = {};
    if (CheckPreviewRequest(request, *copy, refusal, sizeof refusal) == 0) {
      ClosePreviewClient(client);
      Fail("the request is refused: " + std::string(refusal));
    }
  }

  if (!o.startEngine) {
    std::printf("%s\n", client.name.c_str());
    // Output to a pipe is buffered, so without the flush whoever is to start the engine might not
    // see the name during the wait.
    std::fflush(stdout);
  } else if (!StartPreviewServer(client, o.enginePath, &why)) {
    ClosePreviewClient(client);
    Fail(why);
  }

  for (uint32_t f = 0; f < o.frames; ++f) {
    // The light moves one step per frame: --phase 5 with three frames renders 5, 6 and 7.
    block.lightPhase = o.phase + f;
    // Only the first frame without an engine of our own gets the long wait; by the second one a
    // server has already answered.
    const int timeoutMs = !o.startEngine && f == 0 ? kEngineByHandTimeoutMs : kFrameTimeoutMs;
    PreviewWait result = RequestPreviewFrame(client, timeoutMs);
    if (result == PreviewWait::kServerEnded) {
      // Saved before the client is closed, as the messages below still need it.
      int code = client.exitCode;
      ClosePreviewClient(client);
      if (code == 2) Fail("the engine refused the request (exit code 2)");
      Fail("the engine ended before the frame was done (exit code " + std::to_string(code) + ")");
    }
    if (result == PreviewWait::kTimedOut) {
      ClosePreviewClient(client);
      Fail("no frame from the engine within " + std::to_string(timeoutMs / 1000) + " seconds");
    }
    // The server has the block mapped now: its name is no longer needed, and removing it leaves nothing
    // behind however this program ends (--hold ends only when it is killed).
    if (f == 0) platform::ReleaseOwnedBlockName(&client.mapping);
    std::string path = FramePath(o, f);
    // Written straight from the shared block, so it has to finish before the next request has the
    // server draw there again.
    if (!WritePng(path.c_str(), block.frame, kScreenWidth, kScreenHeight)) {
      ClosePreviewClient(client);
      Fail("cannot write '" + path + "'");
    }
    std::printf("%s\n", path.c_str());
    // Flushed per frame, so a program reading the output learns of each file as soon as it is
    // complete.
    std::fflush(stdout);
    // Added after the frame, so the first one shows the starting angle. The sum is left unmasked:
    // 500 with --turn 20 becomes 520, the same direction as 8.
    block.cameraAngle += o.turn;
  }
  // The editor's end is the server's signal to stop: a test ends this program and watches the engine go.
  while (o.hold) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!o.startEngine) {
    // An engine started by someone else is not ours to stop or to report on, so closing our side
    // ends the work.
    ClosePreviewClient(client);
    return 0;
  }

  int code = StopPreviewServer(client, kStopTimeoutMs);
  ClosePreviewClient(client);
  // A negative result means there is no exit code to report; the client is already closed, so Fail
  // may exit here.
  if (code < 0) Fail("the engine did not stop when asked");
  std::printf("the engine exited with code %d\n", code);
  // Any nonzero engine code becomes 1, since 2 is kept for bad usage; the real code is in the line
  // printed above.
  return code == 0 ? 0 : 1;
}
