// The demo recorder: header at the start, one run record whenever a pass differs from the one before, the
// end record at shut-down.
#include "app/demo_recorder.h"

#include <cstdio>
#include <cstring>

#include "game/input.h"
#include "world/texture_atlas.h"

namespace {

// Builds a demo file from the main loop's passes. StartDemoRecording writes the header and sets
// active, without which the other entry points do nothing. Each pass then goes into pending, which
// is written once a different pass or the end closes the run, while content files go back into
// slots of the header already written. Both paths share failed: once it is set, writing stops and
// the old file stays in place.
static_assert(kActionTableRows <= kDemoMaxKeys, "a pass's rows are one 32-bit mask");

uint8_t gHeaderBytes[kDemoHeaderMaxBytes];  // start-up only

// The header of what the recorder writes: the current version, every row of the action table.
DemoHeader RecordedHeader() {
  DemoHeader header;
  header.version = kDemoVersion;
  header.keyCount = static_cast<uint8_t>(kActionTableRows);
  return header;
}

void Write(DemoRecorder& recorder, const uint8_t* bytes, size_t count) {
  if (recorder.failed != 0) return;
  if (platform::WriteFile(recorder.file, bytes, count) != static_cast<int64_t>(count)) recorder.failed = 1;
}

void WritePendingRun(DemoRecorder& recorder) {
  uint8_t bytes[kDemoRunBytes];
  Write(recorder, bytes, EncodeDemoRun(RecordedHeader(), recorder.pending, bytes));
}

// Adds path to the content section when it is not there yet and can be read, and writes its slot and the
// count in place.
void AddContentFile(DemoRecorder& recorder, const char* path) {
  DemoContent& content = recorder.content;
  if (path[0] == '\0' || content.count >= kDemoContentSlots || recorder.failed != 0) return;
  for (int i = 0; i < content.count; ++i) {
    // The usual way out, as this is asked once a pass: a path already held costs only a
    // comparison, not another reading of the file.
    if (std::strcmp(content.files[i].path, path) == 0) return;
  }
  const size_t length = std::strlen(path);
  if (length >= static_cast<size_t>(kDemoContentPathBytes)) return;
  DemoContentFile& file = content.files[content.count];
  if (DigestContentFile(path, &file.size, &file.hash) != ContentDigest::kDone) return;
  file.pathLength = static_cast<uint16_t>(length);
  std::memcpy(file.path, path, length + 1);

  uint8_t slot[kDemoContentSlotBytes];
  EncodeDemoContentFile(file, slot);
  // Must be worked out before count goes up: with two files held, the third slot starts 1 + 2 *
  // kDemoContentSlotBytes beyond the count's offset, the 1 being the count byte itself.
  const uint64_t slotAt = recorder.contentCountOffset + 1 + content.count * kDemoContentSlotBytes;
  content.count += 1;
  // The slot goes first: if that write fails, the count in the file is not raised and does not
  // cover a missing slot.
  if (platform::WriteFileAt(recorder.file, slotAt, slot, sizeof slot) != static_cast<int64_t>(sizeof slot) ||
      platform::WriteFileAt(recorder.file, recorder.contentCountOffset, &content.count, 1) != 1) {
    recorder.failed = 1;
  }
}

bool SameInput(const DemoRun& a, const DemoRun& b) {
  // repeat is left out: a new pass has 1 there, whatever the run has reached.
  return a.keys == b.keys && a.focused == b.focused && a.ticks == b.ticks &&
         a.framesPerSecond == b.framesPerSecond && a.mouseTurn == b.mouseTurn;
}

}  // namespace

bool StartDemoRecording(DemoRecorder& recorder, const char* path, ProjectFileEffect effect,
                        const char** errorText) {
  recorder = DemoRecorder{};
  recorder.path = path;
  // Written as FILE.part and renamed over FILE at the end: a game that is killed or fails leaves the old file.
  if (!platform::StartFileReplacing(path, &recorder.file)) {
    *errorText = platform::FileReplacingFailure();
    return false;
  }
  DemoHeader header = RecordedHeader();
  header.projectFileEffect = static_cast<uint8_t>(effect);
  header.commandLine = platform::CommandLine();
  header.commandLineLength = static_cast<uint16_t>(std::strlen(header.commandLine));
  recorder.contentCountOffset = DemoContentCountOffset(header);
  Write(recorder, gHeaderBytes, EncodeDemoHeader(header, gHeaderBytes));
  if (recorder.failed != 0) {
    platform::FinishFileReplacing(path, recorder.file, false);
    recorder = DemoRecorder{};
    *errorText = platform::FileReplacingFailure();
    return false;
  }
  recorder.active = 1;
  return true;
}

void RecordDemoPass(DemoRecorder& recorder, const InputSample& sample, int32_t ticks, int32_t framesPerSecond) {
  if (recorder.active == 0) return;
  DemoRun run;
  run.keys = sample.rows;
  run.focused = static_cast<uint8_t>(sample.focused);
  run.mouseTurn = sample.mouseTurn;
  run.repeat = 1;
  run.ticks = static_cast<uint8_t>(ticks);
  run.framesPerSecond = framesPerSecond;

  // For passes A, A, B the first A becomes pending with repeat 1, the second makes it 2, and B
  // writes A out and takes its place. At UINT32_MAX an equal pass starts a new run, so repeat
  // cannot wrap to 0.
  if (recorder.passes != 0 && SameInput(run, recorder.pending) && recorder.pending.repeat != UINT32_MAX) {
    recorder.pending.repeat += 1;
  } else {
    if (recorder.passes != 0) WritePendingRun(recorder);
    recorder.pending = run;
  }
  recorder.passes += 1;
}

void RecordDemoContent(DemoRecorder& recorder, const char* levelPath) {
  if (recorder.active == 0) return;
  if (recorder.texturePackLooked == 0) {
    // Set before the attempt, so a missing pack is not looked for again on each pass.
    recorder.texturePackLooked = 1;
    AddContentFile(recorder, kTexturePackPath);
  }
  AddContentFile(recorder, levelPath);
}

void FinishDemoRecording(DemoRecorder& recorder) {
  if (recorder.active == 0) return;
  if (recorder.passes != 0) WritePendingRun(recorder);
  uint8_t end[kDemoEndBytes];
  // Has to follow the last run. passes equals the repeats of all runs added up, since a recorded
  // pass adds one to each side.
  Write(recorder, end, EncodeDemoEnd(recorder.passes, end));
  if (!platform::FinishFileReplacing(recorder.path, recorder.file, recorder.failed == 0)) {
    std::fprintf(stderr, "tarsk: cannot write the demo '%s': %s (any earlier file of that name is as it was)\n",
                 recorder.path, platform::FileReplacingFailure());
  }
  recorder.active = 0;
}
