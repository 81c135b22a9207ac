// Demo replay: reading and checking the file, the launch, the set-up of each pass.
#include "tools/sim/replay.h"

#include <cstdio>
#include <cstring>

#include "app/engine.h"
#include "app/shell.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/common/whole_file.h"

namespace {

// One count of the replay's counter is one tick: a pass advanced by n counts is granted exactly n ticks
// (n ≤ 8 is below the clock's quarter-second stall limit, and no fraction is ever left over).
constexpr uint64_t kReplayFrequency = kTicksPerSecond;

}  // namespace

// Decodes the header, then record after record, with the decoders moving the offset on until it
// reaches the end of the file. A file that stops after a complete run record still loads, with
// ended left false. After a failure demo may hold the records read so far and should not be used.
bool LoadDemo(const std::string& path, Demo& demo, std::string& error) {
  std::string bytes, why;
  if (!ReadWholeFile(path, bytes, &why)) {
    error = "cannot read demo '" + path + "': " + why;
    return false;
  }
  demo = Demo{};
  // Moved into place before decoding, because header.commandLine will point into this buffer.
  // Changing bytes afterwards, or copying the Demo and dropping the first one, would leave that
  // pointer dangling.
  demo.bytes = std::move(bytes);

  const auto* data = reinterpret_cast<const uint8_t*>(demo.bytes.data());
  const size_t size = demo.bytes.size();
  char reason[160];
  size_t at = 0;
  if (!DecodeDemoHeader(data, size, &demo.header, &at, reason, sizeof reason)) {
    error = path + ": " + reason;
    return false;
  }
  while (at < size) {
    DemoRecord record;
    // The decoder moves the offset past the record, so its start is kept for the error message.
    size_t recordAt = at;
    if (!DecodeDemoRecord(data, size, demo.header, &at, &record, reason, sizeof reason)) {
      error = path + ": " + reason;
      return false;
    }
    if (record.tag == kDemoRunTag) {
      demo.runs.push_back(record.run);
      demo.passes += record.run.repeat;
      continue;
    }
    // Whatever is not a run is handled as the end record. Its total must match the repeats added
    // up so far: after runs of 100 and 20 it has to say 120.
    if (record.passes != demo.passes) {
      error = path + ": bad end record at byte " + std::to_string(recordAt) + ": it counts " +
              std::to_string(record.passes) + " passes, the file holds " + std::to_string(demo.passes);
      return false;
    }
    // Nothing may follow the end record, so getting past this test also means the loop is
    // finished.
    if (at != size) {
      error = path + ": bad file: " + std::to_string(size - at) + " bytes after the end record";
      return false;
    }
    demo.ended = true;
  }
  return true;
}

bool CheckDemoContent(const Demo& demo, std::string& error) {
  const DemoContent& content = demo.header.content;
  for (int i = 0; i < content.count; ++i) {
    const DemoContentFile& recorded = content.files[i];
    uint64_t size = 0;
    uint64_t hash = 0;
    // A long path is cut off by snprintf instead of overrunning the buffer.
    char line[512];
    const ContentDigest digest = DigestContentFile(recorded.path, &size, &hash);
    if (digest == ContentDigest::kNotRegular) {
      std::snprintf(line, sizeof line, "%s: the demo names a device, a pipe or a socket, not a content file",
                    recorded.path);
      error = line;
      return false;
    }
    // Every other failure to digest the file is reported as the file not being here.
    if (digest != ContentDigest::kDone) {
      std::snprintf(line, sizeof line, "%s: the demo ran on this file (%llu bytes), which is not here",
                    recorded.path, static_cast<unsigned long long>(recorded.size));
      error = line;
      return false;
    }
    if (size != recorded.size || hash != recorded.hash) {
      std::snprintf(line, sizeof line,
                    "%s: the demo ran on another file: %llu bytes, hash %016llx when recorded; %llu bytes, hash "
                    "%016llx here",
                    recorded.path, static_cast<unsigned long long>(recorded.size),
                    static_cast<unsigned long long>(recorded.hash), static_cast<unsigned long long>(size),
                    static_cast<unsigned long long>(hash));
      error = line;
      return false;
    }
  }
  return true;
}

bool LaunchFromDemo(Engine& engine, const Demo& demo, std::string& error) {
  headless::Reset();
  headless::SetPerformanceFrequency(kReplayFrequency);
  headless::SetPerformanceCounter(0);
  SayEngineProblemsOnStderr();
  // The recorded text is a pointer with a length, so it is copied to get the terminator that c_str
  // gives.
  const std::string line(demo.header.commandLine, demo.header.commandLineLength);
  platform::SetCommandLineText(line.c_str());
  ApplyLaunchOptions(engine, static_cast<ProjectFileEffect>(demo.header.projectFileEffect));
  // Must stand between the two calls: the launch options have to be applied before the request can
  // be seen, and the engine must not start if there is one.
  if (engine.previewLaunch.requested != 0) {
    error = "the demo's command line asks for preview mode, which does not run under tarsk-sim";
    return false;
  }
  const char* startError = nullptr;
  if (!StartEngine(engine, &startError)) {
    error = startError != nullptr ? startError : "the engine did not start";
    return false;
  }
  return true;
}

void PrepareDemoPass(Engine& engine, const Demo& demo, const DemoRun& run) {
  InputSample& sample = engine.feed.sample;
  // Turned on again before each pass, together with a newly filled sample.
  engine.feed.active = 1;
  sample.focused = run.focused;
  sample.mouseTurn = run.mouseTurn;
  if (DemoRecordsKeys(demo.header.version)) {
    // Versions 1 and 2 recorded the keys; the game then bound them by the action table alone.
    static const Controls kTableControls = DefaultControls();
    InputLevels levels;
    for (int i = 0; i < demo.header.keyCount; ++i) {
      // Bit i stands for the header's i-th key code: a mask of 5 puts down keyCodes[0] and
      // keyCodes[2].
      if (((run.keys >> i) & 1u) != 0) SetInputDown(levels, demo.header.keyCodes[i]);
    }
    sample.rows = RowsDown(kTableControls, levels);
  } else {
    // Other versions hold the action rows themselves, so no key table comes into it.
    sample.rows = run.keys;
  }
  headless::SetFocused(run.focused != 0);
  // The tick count stays where the launch left it, so the FPS counter never recounts: the figure is the
  // recorded one.
  engine.shell.framesPerSecond = run.framesPerSecond;
  // With one count per tick, a recorded 2 moves the clock by two ticks, and a recorded 0 leaves it
  // still so the pass runs none.
  headless::AdvancePerformanceCounter(run.ticks);
}

void SayEngineProblemsOnStderr() {
  // The lambda captures nothing, so it can serve as a plain callback, and its unused context
  // argument is null.
  headless::SetProblemHook([](const char* line, void*) { std::fprintf(stderr, "tarsk-sim: %s\n", line); },
                           nullptr);
}
