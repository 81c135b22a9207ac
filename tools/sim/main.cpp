// tarsk-sim: the engine on the headless platform, one game tick per main-loop pass, driven by an input script,
// or a demo recorded by `tarsk --record` played back pass for pass. Writes chosen frames as PNG files and a
// JSON summary of the final state.
//
//   tarsk-sim [--script FILE] [--frames DIR] [--frame-at T]... [--frame-every N] [--state FILE] [--saves DIR]
//             [--audio FILE] [-- ARG...]
//   tarsk-sim --replay FILE [--frames DIR] [--frame-at T]... [--frame-every N] [--state FILE] [--saves DIR]
//             [--audio FILE]
//   tarsk-sim --help | -h | --version

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/shell.h"
#include "app/usage.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/common/png_io.h"
#include "tools/common/state_dump.h"
#include "tools/common/tool_usage.h"
#include "tools/common/whole_file.h"
#include "tools/sim/replay.h"
#include "tools/sim/script.h"

namespace {

// One tick per pass: the counter advances by exactly frequency / 60 every pass.
constexpr uint64_t kSimFrequency = 600'000;
// 600,000 counts divide evenly by 60 ticks, giving 10,000 a pass, so no remainder builds up
// however long the run is.
constexpr uint64_t kCountsPerPass = kSimFrequency / kTicksPerSecond;

// The parsed command line. An empty string or a zero means the option was not given, which is why
// ParseCount refuses zero.
struct Options {
  std::string scriptPath;
  std::string replayPath;
  // Kept apart from engineArgs because a bare "--" with nothing after it leaves that list empty
  // and must still clash with --replay.
  bool hasEngineArgs = false;
  std::string framesDir;
  // Being a set, it makes a pass asked for twice count once, and the order of the options does not
  // matter.
  std::set<uint64_t> frameAt;
  uint64_t frameEvery = 0;
  std::string statePath;
  std::string savesDir;
  std::string audioPath;
  std::vector<std::string> engineArgs;
};

// Bad usage and a file that cannot be read or written alike: one line naming the tool, exit code 2.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tarsk-sim: %s\n", message.c_str());
  std::exit(2);
}

// Declared noreturn because its callers rely on it: ParseCount and the value lambda in ParseArgs
// go straight on to use what they have just checked.
[[noreturn]] void BadUsage(const std::string& problem) { ExitBadUsage("tarsk-sim", problem); }

constexpr const char* kUsageLine =
    "usage: tarsk-sim [--script FILE] [--frames DIR] [--frame-at T]... [--frame-every N] [--state FILE|-]\n"
    "                 [--saves DIR] [--audio FILE] [-- ARG...]\n"
    "       tarsk-sim --replay FILE [--frames DIR] [--frame-at T]... [--frame-every N] [--state FILE|-]\n"
    "                 [--saves DIR] [--audio FILE]\n"
    "       tarsk-sim --help | -h | --version\n";

// The long text is a printf format whose one conversion takes the key list, so a literal percent
// sign added to it must be doubled. SimKeyNameList indents its continuation lines by two spaces to
// line up with the indent before that conversion.
void Help() {
  std::fputs(kUsageLine, stdout);
  std::printf(
      "\n"
      "Runs the game engine without a window, exactly one game tick per main-loop pass, so every run is\n"
      "deterministic, and writes chosen frames and the final state.\n"
      "\n"
      "  --script FILE    the input: one step per line, \"N KEY KEY ...\": for the next N passes these keys\n"
      "                   are down and every other key is up; # starts a comment. Without a script no pass\n"
      "                   runs (the state is the one after start-up).\n"
      "  --frames DIR     the folder for the frames (made when missing)\n"
      "  --frame-at T     write the frame of pass T as DIR/frame-T.png (six digits); may be repeated\n"
      "  --frame-every N  write the frame of every Nth pass\n"
      "  --state FILE     write a JSON summary of the final state to FILE (- for standard output)\n"
      "  --saves DIR      the save folder (made when missing): F5 and F9 in the script save and load the\n"
      "                   quick save there, each level's start is kept there as the autosave, and\n"
      "                   -- --load=NAME starts from a save there; with --replay, where a demo that saved\n"
      "                   and loaded writes and reads its saves. Without it nothing is saved, F5 says\n"
      "                   the save was not written and F9 that there is no save folder.\n"
      "  --audio FILE     write the run's sound as a WAV file (44100 Hz, stereo, 16-bit): the game's mix, one\n"
      "                   block of 735 frames per game tick, so a sound asked for in the Nth tick of the run\n"
      "                   starts at frame (N - 1) x 735\n"
      "  -- ARG...        the game's own command line: a level file and option words (see tarsk --help)\n"
      "  --replay FILE    play back a demo written by `tarsk --record FILE`: its launch, then every pass it\n"
      "                   holds with the keys, focus, ticks and FPS figure recorded (pass T is the Tth pass\n"
      "                   of the game); not with --script or --. Run it in a folder holding the same content\n"
      "                   (assets\\) as the game had. The format: docs/demo-format.md.\n"
      "\n"
      "Script keys (UNFOCUSED: the window is not in the foreground for those passes):\n"
      "  %s\n"
      "\n"
      "Content is looked up as the game does: assets\\ in the working directory, else beside this program,\n"
      "else in the installed data folder (share/tarsk); project.tarskproj in the working directory. A level\n"
      "or texture pack the game refuses is named on standard error with the reason.\n"
      "Exit status: 0 when the run completes, 2 for bad usage or a file that cannot be read or written (a bad\n"
      "or truncated demo included), 3 when a replay does not follow its demo (other content, another build).\n",
      SimKeyNameList().c_str());
}

// Reads a decimal count of 1 or more and exits through BadUsage on anything else. The
// first-character test is needed because strtoull itself skips blanks and accepts a sign, so "-1"
// would come back as a huge number. "12x" fails because end stops at the x, and a number too large
// for the type fails through errno, which strtoull sets but never clears, hence the reset
// beforehand.
uint64_t ParseCount(const char* option, const char* text) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value == 0) {
    BadUsage(std::string(option) + " needs a positive whole number, not '" + text + "'");
  }
  return value;
}

// Goes through the arguments once, left to right, then checks which options go together, so their
// order on the command line does not matter for those checks. When an option with a single value
// is repeated, the last one wins, while --frame-at collects its values.
Options ParseArgs(int argc, char** argv) {
  Options o;
  if (argc < 2) {  // a run with nothing to read and nothing to write
    BadUsage(
        "nothing to do: give a --script FILE (or --replay FILE) to run, and --state or --frames for what "
        "to write");
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own
    // increment then steps past it. The value is taken as it stands, even when it starts with a
    // dash: "--state -" depends on that.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) BadUsage(std::string(name) + " needs a value");
      return argv[++i];
    };
    if (a == "--") {
      o.hasEngineArgs = true;
      // Uses up all remaining arguments, so that option words meant for the game, even ones
      // spelled like the tool's own, are not parsed here.
      for (++i; i < argc; ++i) o.engineArgs.push_back(argv[i]);
    } else if (a == "--script") {
      o.scriptPath = value("--script");
    } else if (a == "--replay") {
      o.replayPath = value("--replay");
    } else if (a == "--frames") {
      o.framesDir = value("--frames");
    } else if (a == "--frame-at") {
      o.frameAt.insert(ParseCount("--frame-at", value("--frame-at")));
    } else if (a == "--frame-every") {
      o.frameEvery = ParseCount("--frame-every", value("--frame-every"));
    } else if (a == "--state") {
      o.statePath = value("--state");
    } else if (a == "--saves") {
      o.savesDir = value("--saves");
    } else if (a == "--audio") {
      o.audioPath = value("--audio");
    } else if (a == "-h" || a == "--help") {
      Help();
      // Leaves as soon as the option is met, before the remaining arguments are looked at and
      // before the combination checks below.
      std::exit(FinishOutput(stdout));
    } else if (a == "--version") {
      WriteVersion(stdout, "tarsk-sim");
      std::exit(FinishOutput(stdout));
    } else {
      BadUsage("unknown option '" + a + "'");
    }
  }
  // A demo carries its own command line and input, so a second source of either would be
  // ambiguous.
  if (!o.replayPath.empty() && (!o.scriptPath.empty() || o.hasEngineArgs)) {
    BadUsage("--replay takes its input and command line from the demo: not with --script or --");
  }
  if ((!o.frameAt.empty() || o.frameEvery != 0) && o.framesDir.empty()) {
    BadUsage("--frame-at and --frame-every need --frames DIR");
  }
  return o;
}

std::string ReadScript(const std::string& path) {
  std::string text, why;
  if (!ReadWholeFile(path, text, &why)) Fail("cannot read script '" + path + "': " + why);
  return text;
}

// Writes the frame last presented, so it has to be called right after the pass it is named for.
// When no frame is held it returns without writing a file and without an error.
void WriteFrame(const Options& o, uint64_t pass) {
  const uint32_t* pixels = headless::LastPresentedFrame();
  if (pixels == nullptr) return;
  // Exactly large enough for the longest name: 7 characters of "/frame-", up to 20 digits, 4 of
  // ".png" and the terminator make 32. Six digits is a minimum width, so pass 42 gives
  // frame-000042.png and pass 1234567 simply gets a longer name.
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(pass));
  std::string path = o.framesDir + name;
  if (!WritePng(path.c_str(), pixels, kScreenWidth, kScreenHeight)) Fail("cannot write frame '" + path + "'");
}

// The recorded stream as a WAV file: 44100 Hz, stereo, 16-bit PCM, little-endian.
void WriteAudio(const std::string& path) {
  const std::vector<int16_t>& stream = headless::SoundStream();
  std::string bytes;
  // Appends the low byte first by shifting, so the file comes out little-endian whatever the byte
  // order of the machine.
  auto put16 = [&](uint32_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // The stream holds single samples, left and right counted separately, at two bytes each. One
  // tick of 735 stereo frames is 1470 samples, or 2940 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(stream.size() * 2);
  bytes += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus the
  // samples.
  put32(36 + dataBytes);
  bytes += "WAVEfmt ";
  // Length of the PCM format block, which is the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2
  // bytes.
  put32(16);
  put16(1);  // PCM
  put16(2);
  put32(platform::kSoundStreamRate);
  // Bytes per second: 4 bytes for each stereo frame, so 44100 x 4 = 176400.
  put32(platform::kSoundStreamRate * 4);
  put16(4);
  put16(16);
  bytes += "data";
  put32(dataBytes);
  // The cast keeps the two's complement bits of a negative sample: -2 becomes 0xFFFE and is stored
  // as FE FF.
  for (int16_t v : stream) put16(static_cast<uint16_t>(v));
  std::ofstream out(path, std::ios::binary);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    Fail("cannot write audio file '" + path + "'");
  }
}

// Releases everything first, so a step's key list is the whole keyboard state and nothing carries
// over from the step before. A key named in two steps running is released and pressed again with
// no pass in between.
void ApplyStep(const ScriptStep& step) {
  headless::ReleaseAllKeys();
  for (int code : step.keys) headless::SetKeyDown(code, true);
  headless::SetFocused(!step.unfocused);
}

// Either option is enough: with --frame-every 5 and --frame-at 7, passes 5, 7 and 10 are written.
// The zero test must come before the remainder, which would otherwise divide by zero.
bool WantsFrame(const Options& o, uint64_t pass) {
  return o.frameAt.count(pass) != 0 || (o.frameEvery != 0 && pass % o.frameEvery == 0);
}

// Runs the script's passes; returns the number of passes that drew a frame.
uint64_t RunScript(const Options& o, const std::vector<ScriptStep>& steps, Engine& engine) {
  uint64_t pass = 0;
  for (const ScriptStep& step : steps) {
    ApplyStep(step);
    for (uint32_t n = 0; n < step.passes; ++n) {
      // Passes are numbered from 1 across all steps, and --frame-at and the file names use the
      // same numbers.
      ++pass;
      // The clock moves before the pass runs, so that the pass finds its one tick due.
      headless::AdvancePerformanceCounter(kCountsPerPass);
      // Worked out from the pass number rather than by adding a rounded step, so rounding does not
      // build up: passes 1, 2 and 3 give 16, 33 and 50 ms, and pass 60 gives exactly 1000.
      headless::SetTickCountMs(static_cast<uint32_t>(pass * 1000 / kTicksPerSecond));
      if (!MainLoopPass(engine)) return pass - 1;  // the pass that ends the process draws nothing
      if (WantsFrame(o, pass)) WriteFrame(o, pass);
    }
  }
  return pass;
}

// Runs the demo's passes through the shell's own pass. Sets *diverged (and says so on standard error) when a
// pass does not go as recorded: the game ends early, or the clock runs another number of ticks. Returns the
// number of passes that drew a frame.
uint64_t RunDemo(const Options& o, const Demo& demo, Engine& engine, bool* diverged) {
  uint64_t pass = 0;
  for (const DemoRun& run : demo.runs) {
    for (uint32_t n = 0; n < run.repeat; ++n) {
      ++pass;
      // Needed for every repeat and not once per run, because it also advances the counter by the
      // ticks of that one pass.
      PrepareDemoPass(engine, demo, run);
      bool drew = MainLoopPass(engine);
      // The tick count can only be compared after the pass, since the pass itself works it out.
      if (!drew || engine.shell.ticksThisPass != run.ticks) {
        std::fprintf(stderr,
                     "tarsk-sim: the replay went apart from the demo at pass %llu: %s (is the content the same "
                     "as when it was recorded?)\n",
                     static_cast<unsigned long long>(pass),
                     !drew ? "the game ended there" : "the clock ran another number of ticks");
        *diverged = true;
        // A pass that ran the wrong number of ticks still drew, so it is counted, but its frame is
        // not written.
        return drew ? pass : pass - 1;
      }
      if (WantsFrame(o, pass)) WriteFrame(o, pass);
    }
  }
  return pass;
}

}  // namespace

// Arguments, script, demo and frames folder are dealt with before the engine is created, so a
// mistake in them ends the run before any pass. After that the two modes differ only in how they
// launch and step the engine, and they share the writing of sound and state.
int main(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  char executable[4096];
  // Has to precede the demo's content check and the launch, which both read content files.
  if (platform::RunningExecutablePath(executable, sizeof executable)) platform::ChooseContentFolder(executable);

  std::vector<ScriptStep> steps;
  // Without a script the step list stays empty, RunScript returns 0 and the state written is the
  // one just after start-up.
  if (!o.scriptPath.empty()) {
    std::string error;
    if (!ParseSimScript(ReadScript(o.scriptPath), steps, error)) Fail(o.scriptPath + ": " + error);
  }
  Demo demo;
  if (!o.replayPath.empty()) {
    std::string error;
    if (!LoadDemo(o.replayPath, demo, error)) Fail(error);
    // Other content than the recording's would replay another game: stop before anything runs.
    if (!CheckDemoContent(demo, error)) {
      std::fprintf(stderr, "tarsk-sim: %s\n", error.c_str());
      return 3;
    }
    if (!demo.ended) {
      std::fprintf(stderr,
                   "tarsk-sim: note: %s has no end record (the game did not shut down cleanly); replaying the "
                   "%llu passes it holds\n",
                   o.replayPath.c_str(), static_cast<unsigned long long>(demo.passes));
    }
  }
  if (!o.framesDir.empty()) {
    // An existing folder is used as it is; anything else of that name is a failure.
    std::error_code ignored;
    // Makes the last folder of the path only, so its parent must exist. The error code is not
    // looked at because the is_directory test below settles both cases.
    std::filesystem::create_directory(o.framesDir, ignored);
    if (!std::filesystem::is_directory(o.framesDir, ignored)) {
      Fail("cannot create frames folder '" + o.framesDir + "'");
    }
  }
  // Covers the arguments after "--" only; LaunchFromDemo makes the same refusal for a demo's
  // recorded command line.
  for (const std::string& a : o.engineArgs) {
    if (a.rfind("--preview:", 0) == 0) Fail("preview mode does not run under tarsk-sim");
  }

  auto engine = std::make_unique<Engine>();
  // Set before either launch, because a --load=NAME on the game's command line reads from this
  // folder during start-up.
  if (!o.savesDir.empty() && !UseSaveFolder(engine->saves, o.savesDir.c_str())) {
    Fail("the save folder path '" + o.savesDir + "' is too long");
  }
  uint64_t pass = 0;
  bool diverged = false;
  if (!o.replayPath.empty()) {
    std::string error;
    if (!LaunchFromDemo(*engine, demo, error)) Fail(error);
    headless::KeepPresentedFrames(!o.framesDir.empty());
    headless::KeepSoundStream(!o.audioPath.empty());
    pass = RunDemo(o, demo, *engine, &diverged);
  } else {
    // The same order as in LaunchFromDemo: reset first, then the clock from zero, then the problem
    // hook, which has to be set after the reset.
    headless::Reset();
    headless::SetPerformanceFrequency(kSimFrequency);
    headless::SetPerformanceCounter(0);
    SayEngineProblemsOnStderr();
    // The first entry stands in the program-name position, as in argv. The others point into
    // o.engineArgs, which must stay unchanged while they are in use.
    std::vector<const char*> args = {"tarsk"};
    for (const std::string& a : o.engineArgs) args.push_back(a.c_str());
    platform::SetCommandLineFromArgs(static_cast<int>(args.size()), args.data());
    const char* error = nullptr;
    if (!LaunchEngine(*engine, &error)) Fail(error != nullptr ? error : "the engine did not start");
    headless::KeepPresentedFrames(!o.framesDir.empty());  // only the frames written are copied
    headless::KeepSoundStream(!o.audioPath.empty());
    pass = RunScript(o, steps, *engine);
  }
  // Reached after a diverged replay or an early end of the game too, so sound and state are still
  // written up to that point.
  if (!o.audioPath.empty()) WriteAudio(o.audioPath);

  if (!o.statePath.empty()) {
    std::string state = DumpEngineState(*engine, pass);
    if (o.statePath == "-") {
      std::fwrite(state.data(), 1, state.size(), stdout);
    } else {
      std::ofstream out(o.statePath, std::ios::binary);
      if (!out || !(out << state)) Fail("cannot write state file '" + o.statePath + "'");
    }
  }
  return diverged ? 3 : 0;
}
