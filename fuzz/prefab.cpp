// Fuzzes the prefab file: the input is a prefab's text, read as `prefab place` reads one. A refused text names
// a line it has. A text the reader takes holds a clip within the format's limits, reads the same with \r\n
// line ends, and is written back as a text that reads as the same clip. It is then placed on the editor's
// small level (at a cell, a turn and a mirroring taken from the input's hash) as one undo step, which undo takes
// back to exactly the level before and redo gives again; `build` either refuses with the engine's reason or
// writes a level the loader takes.
// Fuzzed code: tools/edit/edit_files.cpp
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/edit_support.h"
#include "platform/headless/headless.h"
#include "tools/edit/edit_files.h"

namespace {

constexpr const char* kPrefabFile = "fuzz.prefab";

int CountLines(const std::string& text) {
  int lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// The line a refusal names ("line N: ..."), or -1 when it names none.
int LineNamed(const std::string& error) {
  int line = 0;
  return std::sscanf(error.c_str(), "line %d:", &line) == 1 ? line : -1;
}

void CheckWithinLimits(const GridClip& clip) {
  fuzz::Check(clip.width >= 1 && clip.width <= kGridSize && clip.height >= 1 && clip.height <= kGridSize,
              "a prefab of a size off limits");
  fuzz::Check(clip.cells.size() == static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height),
              "a prefab whose cells are not its size");
  for (uint8_t cell : clip.cells) fuzz::Check(cell < 16, "a prefab holds a cell code off limits");
  fuzz::Check(clip.entities.size() <= static_cast<size_t>(kMaxEntities) &&
                  clip.portals.size() <= static_cast<size_t>(kMaxPortals) &&
                  clip.lights.size() <= static_cast<size_t>(kMaxLevelLights),
              "a prefab holds more records than a level");
  const int32_t w = clip.width * kCellSize, h = clip.height * kCellSize;
  for (const EntityRecord& e : clip.entities)
    fuzz::Check(e.x >= 0 && e.x < w && e.y >= 0 && e.y < h, "a prefab's entity stands outside it");
  for (const LightSource& l : clip.lights)
    fuzz::Check(l.x >= 0 && l.x < w && l.y >= 0 && l.y < h, "a prefab's light stands outside it");
  for (const PortalRecord& p : clip.portals)
    fuzz::Check(p.cellX < clip.width && p.cellY < clip.height, "a prefab's portal stands outside it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  fuzz::EditFixture& f = fuzz::EditSetup();
  headless::Reset();
  const std::string text(reinterpret_cast<const char*>(data), size);
  GridClip clip;
  std::string why;
  const bool read = ReadPrefab(text, clip, &why);
  if (!read) {
    const int line = LineNamed(why);
    fuzz::Check(line >= 1 && line <= CountLines(text), "a refused prefab named a line the text does not have");
    fuzz::Check(why.find('\n') == std::string::npos, "a prefab's refusal is not one line");
  }

  // With \r\n line ends (for a text that has no \r of its own): the same verdict, clip and reason.
  if (text.find('\r') == std::string::npos) {
    std::string crlf;
    crlf.reserve(size + size / 8);
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    GridClip other;
    std::string otherWhy;
    const bool otherRead = ReadPrefab(crlf, other, &otherWhy);
    fuzz::Check(otherRead == read, "\\r\\n line ends changed whether a prefab is read");
    fuzz::Check(read ? PrefabText(other) == PrefabText(clip) : otherWhy == why,
                "\\r\\n line ends changed what a prefab reads as");
  }
  if (!read) return 0;

  CheckWithinLimits(clip);
  const std::string written = PrefabText(clip);
  GridClip back;
  fuzz::Check(ReadPrefab(written, back, &why), "a prefab written back was refused");
  fuzz::Check(PrefabText(back) == written, "a prefab written back reads as another");

  // Placed where the input's hash says.
  fuzz::WriteBytes(kPrefabFile, data, size);
  const uint64_t h = fuzz::HashBytes(data, size);
  const int x = static_cast<int>(h % kGridSize), y = static_cast<int>((h >> 8) % kGridSize);
  const int turn = static_cast<int>((h >> 16) % 4) * 90;
  const bool flip = ((h >> 24) & 1) != 0;
  EditSession& s = f.session;
  s.model = f.start->model;
  std::remove(fuzz::kBuiltLevel);
  const LevelBuilder before = s.model.level;
  const std::string place = std::string("prefab place ") + kPrefabFile + " " + std::to_string(x) + " " +
                            std::to_string(y) + " " + std::to_string(turn) + (flip ? " flip" : "");
  const CommandResult r = RunEditCommand(s, place);
  if (!r.ok) {
    fuzz::Check(!r.error.empty() && r.error.find('\n') == std::string::npos, "a refused placing is not one line");
    fuzz::Check(fuzz::SameLevel(s.model.level, before) && s.model.undo.empty(),
                "a refused placing changed the level");
    return 0;
  }
  fuzz::Check(s.model.undo.size() == 1, "a placing is not one undo step");
  fuzz::CheckUndoRedo(s.model, before);
  fuzz::CheckBuilt(*f.staging, RunEditCommand(s, std::string("build ") + fuzz::kBuiltLevel));
  return 0;
}
