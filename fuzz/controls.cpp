// Fuzzes the controls file: the input is the file's text, applied over the default controls. Whatever it
// holds, every action keeps at most its room of named inputs and every setting stays within its range. A
// line the reader reports changes nothing, line by line the text gives what it gives whole, and the controls
// written back (`tarsk --controls`) read back the same, without a report.
// Fuzzed code: app/controls.cpp
#include "app/controls.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"

namespace {

bool SameControls(const Controls& a, const Controls& b) {
  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionInputs& x = a.actions[row];
    const ActionInputs& y = b.actions[row];
    if (x.count != y.count) return false;
    for (int i = 0; i < x.count; ++i) {
      if (x.codes[i] != y.codes[i]) return false;
    }
  }
  for (const ControlsSetting& s : kControlsSettings) {
    if (a.*s.field != b.*s.field) return false;
  }
  return true;
}

void CheckWithinLimits(const Controls& c) {
  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionInputs& inputs = c.actions[row];
    fuzz::Check(inputs.count <= kMaxInputsPerAction, "an action holds more inputs than its room");
    for (int i = 0; i < inputs.count; ++i) {
      fuzz::Check(InputName(inputs.codes[i]) != nullptr, "an action holds an input without a name");
    }
  }
  for (const ControlsSetting& s : kControlsSettings) {
    fuzz::Check(c.*s.field >= s.minimum && c.*s.field <= s.maximum, "a setting left its range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Controls kDefaults = DefaultControls();
  static std::vector<char> written;
  headless::Reset();
  const auto* text = reinterpret_cast<const char*>(data);

  Controls whole = kDefaults;
  ApplyControlsText(text, size, "fuzz", whole);
  CheckWithinLimits(whole);

  // Line by line, for a text without a byte-order mark at the start of any line (a mark is read only at the
  // start of the text).
  const auto marked = [&](size_t at) {
    return size - at >= 2 &&
           ((data[at] == 0xEF && data[at + 1] == 0xBB) || (data[at] == 0xFF && data[at + 1] == 0xFE));
  };
  bool anyMark = false;
  for (size_t at = 0; at < size && !anyMark; ++at) anyMark = (at == 0 || data[at - 1] == '\n') && marked(at);
  if (!anyMark) {
    Controls lines = kDefaults;
    for (size_t at = 0; at < size;) {
      size_t end = at;
      while (end < size && data[end] != '\n') ++end;
      const Controls before = lines;
      const size_t reports = headless::Problems().size();
      ApplyControlsText(text + at, end - at, "fuzz", lines);
      if (headless::Problems().size() != reports) {
        fuzz::Check(SameControls(lines, before), "a reported line changed the controls");
      }
      at = end + 1;
    }
    fuzz::Check(SameControls(lines, whole), "the lines one by one gave other controls than the whole text");
  }

  // Written and read back: the same controls, and nothing to report.
  written.resize(1 << 16);
  std::FILE* out = fmemopen(written.data(), written.size(), "w");
  fuzz::Check(out != nullptr, "cannot open the controls' text");
  WriteControls(whole, out);
  const long length = std::ftell(out);
  fuzz::Check(std::fclose(out) == 0 && length > 0 && static_cast<size_t>(length) < written.size(),
              "cannot write the controls' text");
  const size_t reports = headless::Problems().size();
  Controls back = kDefaults;
  ApplyControlsText(written.data(), static_cast<size_t>(length), "written", back);
  fuzz::Check(headless::Problems().size() == reports, "the written controls were reported when read back");
  fuzz::Check(SameControls(back, whole), "the written controls read back as others");
  return 0;
}
