// Backups on save, the autosave and its recovery, and prefab files.
#include "tools/edit/edit_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/platform.h"
#include "tools/common/level_source_names.h"
#include "tools/common/whole_file.h"
#include "tools/edit/command_words.h"
#include "world/level_format.h"
#include "world/texture_atlas.h"

namespace fs = std::filesystem;

namespace {

// Looks after the user's work on disk: the previous version kept beside a saved file, the
// autosaves with their recovery, and clips stored as prefab text. The autosave functions share
// model.autosavePath: WriteAutosave picks it at the first unsaved write and reuses it,
// ListAutosaves leaves that file out, RecoverAutosave points it at the recovered file, and
// RemoveAutosave deletes the file and clears it. Prefabs are written by PrefabText and read by
// ReadPrefab, whose line formats must change together. Saving, recovering and reading a prefab
// report failure as false with a reason in the optional error string.
constexpr const char* kAutosaveMark = "# tarsk-edit autosave";
// ReadPrefab compares the whole first line with this, so changing it makes it refuse the prefab
// files written before.
constexpr const char* kPrefabMagic = "tarsk-prefab 1";

// Returns false in every case, so that a caller can set the reason and leave in one statement. A
// null error drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

bool Write(const std::string& path, const std::string& bytes) {
  return platform::WriteFileReplacing(path.c_str(), bytes.data(), bytes.size());
}

}  // namespace

// ---- Saving over a file ----

std::string BackupPathOf(const std::string& path) { return path + ".bak"; }

// The order protects the old file: it is read and its copy written before the path itself is
// touched, and a failure in either step returns with the file as it was. Only one earlier version
// is kept. Saving A, B and then C to one path leaves C there and B in the backup.
bool WriteKeepingBackup(const std::string& path, const std::string& bytes, std::string* error) {
  std::error_code ignored;
  // The overloads with an error code report trouble as false instead of throwing, so a path that
  // cannot be examined goes on to the write, which gives the error.
  if (fs::is_directory(path, ignored))
    return Fail(error, "cannot write " + QuoteArgument(path) + ": is a directory");
  if (fs::exists(path, ignored)) {
    std::string old, why;
    if (!ReadWholeFile(path, old, &why)) return Fail(error, "cannot keep " + QuoteArgument(path) + ": " + why);
    if (!Write(BackupPathOf(path), old))
      return Fail(error, "cannot write the backup " + QuoteArgument(BackupPathOf(path)));
  }
  if (!Write(path, bytes)) return Fail(error, "cannot write " + QuoteArgument(path));
  return true;
}

// ---- Autosave ----

std::string AutosaveFolder() {
  // A relative XDG_STATE_HOME is passed over, as the XDG rules ask; otherwise the folder would
  // depend on where the editor was started. HOME comes next, then LOCALAPPDATA for Windows. With
  // none of them the result is empty, which WriteAutosave reports as an error and ListAutosaves
  // takes as nothing found.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && fs::path(state).is_absolute()) return (fs::path(state) / "tarsk" / "autosave").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0')
    return (fs::path(home) / ".local" / "state" / "tarsk" / "autosave").string();
  const char* local = std::getenv("LOCALAPPDATA");
  if (local != nullptr && local[0] != '\0') return (fs::path(local) / "tarsk" / "autosave").string();
  return "";
}

bool WriteAutosave(EditorModel& model, std::string* error, const std::string& folderIn) {
  if (!model.dirty) {  // nothing unsaved (undo came back to the saved level): nothing to recover
    RemoveAutosave(model);
    return true;
  }
  // The name is chosen once and kept in the model, so later calls replace the same file instead of
  // filling the folder. folderIn therefore counts only while no path is set.
  if (model.autosavePath.empty()) {
    const std::string folder = folderIn.empty() ? AutosaveFolder() : folderIn;
    if (folder.empty()) return Fail(error, "no folder for autosaves (HOME is not set)");
    std::random_device random;
    // The random part keeps apart two editors that first autosave within the same second.
    const std::string name =
        "autosave-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(random() % 1000000) + ".toml";
    model.autosavePath = (fs::path(folder) / name).string();
  }
  // The mark line starts with "#", a comment in TOML, so the whole file still opens as a level
  // source. The level's path is quoted so that blanks in it do not split it into more words for
  // ReadAutosaveMark.
  const std::string text = std::string(kAutosaveMark) + " " + std::to_string(std::time(nullptr)) + " " +
                           QuotedWord(model.path) + "\n" + LevelSourceText(model);
  if (!Write(model.autosavePath, text)) return Fail(error, "cannot write " + QuoteArgument(model.autosavePath));
  return true;
}

namespace {
// The autosave's first line: its time and the level it was made from.
bool ReadAutosaveMark(const std::string& file, AutosaveEntry& entry) {
  std::string text;
  if (!ReadWholeFile(file, text, nullptr)) return false;
  const std::string mark = kAutosaveMark;
  if (text.compare(0, mark.size(), mark) != 0) return false;
  std::vector<std::string> words;
  // The length runs from the end of the mark to the line break. In "# tarsk-edit autosave 100
  // a.toml" the mark is 21 characters and the break is at 32, so the 11 characters " 100 a.toml"
  // are split into the time and the path. Without a line break the count is still huge and substr
  // stops at the end of the text. Any number of words but two means the file is not listed.
  if (!SplitCommandWords(text.substr(mark.size(), text.find('\n') - mark.size()), words, nullptr) ||
      words.size() != 2) {
    return false;
  }
  entry.file = file;
  // A time that is not a number reads as 0, which puts the entry behind those with a real time.
  entry.savedAt = std::strtoll(words[0].c_str(), nullptr, 10);
  entry.levelPath = words[1];
  return true;
}
}  // namespace

std::vector<AutosaveEntry> ListAutosaves(const EditorModel& model, const std::string& folderIn) {
  std::vector<AutosaveEntry> found;
  const std::string folder = folderIn.empty() ? AutosaveFolder() : folderIn;
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return found;
  for (const fs::directory_entry& f : fs::directory_iterator(folder, error)) {
    if (!f.is_regular_file(error) || f.path().extension() != ".toml") continue;
    // The session's own autosave is not offered for recovery. The comparison is by file, not by
    // spelling, so another way of writing the same path matches too.
    if (!model.autosavePath.empty() && fs::equivalent(f.path(), model.autosavePath, error)) continue;
    AutosaveEntry entry;
    if (ReadAutosaveMark(f.path().string(), entry)) found.push_back(entry);
  }
  // Newest first, and equal times by file name, so the order does not depend on how the folder is
  // read.
  std::sort(found.begin(), found.end(), [](const AutosaveEntry& a, const AutosaveEntry& b) {
    return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.file < b.file;
  });
  return found;
}

bool RecoverAutosave(EditorModel& model, const AutosaveEntry& entry, std::string* error) {
  // The work is done on a copy, so a file that cannot be opened leaves the current model
  // untouched.
  EditorModel recovered = model;
  if (!OpenLevel(recovered, entry.file, error)) return false;
  // The level takes back the path it was autosaved from, so that a save goes there and not into
  // the autosave. An empty path means it had never been given one, and the default content folder
  // is used.
  recovered.path = entry.levelPath;
  if (entry.levelPath.empty()) {
    recovered.hasContentFolder = DefaultContentFolder(&recovered.contentFolder);
  } else {
    recovered.contentFolder = ContentFolderOf(entry.levelPath);
    recovered.hasContentFolder = true;
    recovered.contentChosen = false;
  }
  // The content is newer than what the level's own file holds, so the model gets a stamp of its
  // own and counts as dirty. Were it clean, the next WriteAutosave would delete the very file just
  // recovered.
  recovered.stamp = recovered.nextStamp++;  // unsaved work
  recovered.dirty = true;
  // Taking over the file means that later autosaves replace it and RemoveAutosave deletes it, so
  // it is not offered again once the work is saved.
  recovered.autosavePath = entry.file;
  model = std::move(recovered);
  return true;
}

void RemoveAutosave(EditorModel& model) {
  if (model.autosavePath.empty()) return;
  std::error_code ignored;
  // A file that is already gone is no error. The path is cleared either way, and the next unsaved
  // write picks a new name.
  fs::remove(model.autosavePath, ignored);
  model.autosavePath.clear();
}

void DiscardAutosave(const AutosaveEntry& entry) {
  // Works from a listed entry alone and changes no model.
  std::error_code ignored;
  fs::remove(entry.file, ignored);
}

// ---- Prefabs ----

std::string PrefabText(const GridClip& clip) {
  std::ostringstream out;
  // The size comes first because ReadPrefab refuses rows and records before it.
  out << kPrefabMagic << "\nsize " << clip.width << " " << clip.height << "\n";
  for (int32_t y = 0; y < clip.height; ++y) {
    out << "row ";
    // Cells are stored row by row: in a clip 3 wide, column 1 of row 2 is at 2 * 3 + 1 = 7. The
    // mask keeps the code within the 16 cell characters.
    for (int32_t x = 0; x < clip.width; ++x)
      out << level_source::kCellChars
              [clip.cells[static_cast<size_t>(y) * static_cast<size_t>(clip.width) + static_cast<size_t>(x)] & 15];
    out << "\n";
  }
  for (const EntityRecord& e : clip.entities)
    out << "entity " << e.x << " " << e.y << " " << e.sprite << " " << e.scale << " " << e.behaviour << "\n";
  for (const PortalRecord& p : clip.portals) {
    // One byte longer than the stored name and zeroed, so the copy ends in a NUL even when the
    // name fills its whole field.
    char name[kLevelFileNameBytes + 1] = {};
    std::copy_n(p.fileName, kLevelFileNameBytes, name);
    // The int conversions make the byte-sized fields print as numbers; a stream would write them
    // as characters.
    out << "portal " << int{p.cellX} << " " << int{p.cellY} << " " << QuoteArgument(name) << " " << p.destX << " "
        << p.destY << " " << p.destAngle << " " << int{p.fade} << "\n";
  }
  for (const LightSource& l : clip.lights) {
    out << "light " << l.x << " " << l.y << " " << l.radius << " " << l.baseIntensity << " " << l.intensity << " "
        << l.type << " " << l.flags << " " << l.colour << " " << l.decay << "\n";
  }
  // The closing line lets the reader tell a whole file from one cut short.
  out << "end\n";
  return out.str();
}

namespace {
// Carries a reason from any depth of ReadPrefab, including Field in the middle of an expression,
// to the one catch that adds the line number. It does not leave ReadPrefab.
struct PrefabFault {
  std::string why;
};

int64_t Field(const std::string& word, int64_t lo, int64_t hi, const char* what) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old value would make a good number
  // fail.
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  // An empty word is tested by itself, since strtoll gives 0 for it and stops at the terminator as
  // if it had read a number. "12x" is refused because reading stops at the x. The range is checked
  // in 64 bits, so the callers' casts to narrower types lose nothing.
  if (word.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    throw PrefabFault{std::string(what) + " must be " + std::to_string(lo) + ".." + std::to_string(hi) + ", not " +
                      QuotedWord(word)};
  }
  return v;
}
}  // namespace

bool ReadPrefab(const std::string& text, GridClip& out, std::string* error) {
  GridClip clip;
  clip.hasLights = true;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool ended = false;
  // The next line without its line end (\n or \r\n); false at the end of the text.
  const auto nextLine = [&] {
    if (!std::getline(in, line)) return false;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  try {
    if (!nextLine() || line != kPrefabMagic) {
      number = 1;
      throw PrefabFault{"not a prefab file (the first line is not \"" + std::string(kPrefabMagic) + "\")"};
    }
    int32_t rows = 0;
    while (nextLine()) {
      if (ended) {
        if (line.find_first_not_of(" \t") != std::string::npos) throw PrefabFault{"text after \"end\""};
        continue;
      }
      // Rows are matched before the line is split into words, so their characters are taken
      // exactly as they stand, without the rules for quotes and blanks.
      if (line.rfind("row ", 0) == 0) {
        if (clip.width == 0) throw PrefabFault{"a row before the size"};
        if (rows == clip.height) throw PrefabFault{"more than " + std::to_string(clip.height) + " rows"};
        const std::string chars = line.substr(4);
        if (static_cast<int32_t>(chars.size()) != clip.width)
          throw PrefabFault{"the row has " + std::to_string(chars.size()) + " cells, not " +
                            std::to_string(clip.width)};
        for (char c : chars) {
          const char* at = std::find(std::begin(level_source::kCellChars), std::end(level_source::kCellChars), c);
          if (at == std::end(level_source::kCellChars))
            throw PrefabFault{QuotedWord(std::string(1, c)) + " is not a cell character"};
          // The position in the character table is the cell code, the reverse of the lookup in
          // PrefabText.
          clip.cells.push_back(static_cast<uint8_t>(at - std::begin(level_source::kCellChars)));
        }
        ++rows;
        continue;
      }
      std::vector<std::string> w;
      std::string why;
      if (!SplitCommandWords(line, w, &why)) throw PrefabFault{why};
      if (w.empty()) continue;
      // The width is at least 1 once a size has been read, so 0 stands for no size yet. A second
      // size line, a record before the size or one with the wrong number of words matches no
      // branch and ends in the last one.
      const bool sized = clip.width != 0;
      // Positions count from the clip's own corner. At 64 units a cell, a clip 2 wide allows X
      // from 0 to 127.
      const int64_t maxX = clip.width * kCellSize - 1, maxY = clip.height * kCellSize - 1;
      if (w[0] == "size" && w.size() == 3 && !sized) {
        clip.width = static_cast<int32_t>(Field(w[1], 1, kGridSize, "the width"));
        clip.height = static_cast<int32_t>(Field(w[2], 1, kGridSize, "the height"));
      } else if (w[0] == "entity" && w.size() == 6 && sized) {
        if (clip.entities.size() >= static_cast<size_t>(kMaxEntities))
          throw PrefabFault{"more than " + std::to_string(kMaxEntities) + " entities"};
        EntityRecord e;
        e.x = static_cast<int32_t>(Field(w[1], 0, maxX, "X"));
        e.y = static_cast<int32_t>(Field(w[2], 0, maxY, "Y"));
        e.sprite = static_cast<uint32_t>(Field(w[3], 0, kTextureSlots - 1, "the sprite"));
        e.scale = static_cast<int32_t>(Field(w[4], 0, kMaxEntityScale, "the scale"));
        e.behaviour = static_cast<uint32_t>(Field(w[5], 0, 0xFFFFFFFF, "the behaviour"));
        clip.entities.push_back(e);
      } else if (w[0] == "portal" && w.size() == 8 && sized) {
        if (clip.portals.size() >= static_cast<size_t>(kMaxPortals))
          throw PrefabFault{"more than " + std::to_string(kMaxPortals) + " portals"};
        PortalRecord p;
        p.cellX = static_cast<uint8_t>(Field(w[1], 0, clip.width - 1, "the cell X"));
        p.cellY = static_cast<uint8_t>(Field(w[2], 0, clip.height - 1, "the cell Y"));
        // Checked before SetFileName, leaving one byte of the field for the terminator, so an
        // overlong name is reported as such.
        if (w[3].size() > static_cast<size_t>(kLevelFileNameBytes - 1))
          throw PrefabFault{"the destination is too long"};
        SetFileName(p, w[3]);
        if (!IsValidLevelFileName(p.fileName)) throw PrefabFault{QuotedWord(w[3]) + " is not a level file name"};
        p.destX = static_cast<uint16_t>(Field(w[4], 0, kGridSize - 1, "the arrival X"));
        p.destY = static_cast<uint16_t>(Field(w[5], 0, kGridSize - 1, "the arrival Y"));
        p.destAngle = static_cast<uint16_t>(Field(w[6], 0, kAngleMask, "the angle"));
        p.fade = static_cast<uint8_t>(Field(w[7], 0, 1, "fade"));
        clip.portals.push_back(p);
      } else if (w[0] == "light" && w.size() == 10 && sized) {
        if (clip.lights.size() >= static_cast<size_t>(kMaxLevelLights))
          throw PrefabFault{"more than " + std::to_string(kMaxLevelLights) + " lights"};
        LightSource l;
        l.x = static_cast<int32_t>(Field(w[1], 0, maxX, "X"));
        l.y = static_cast<int32_t>(Field(w[2], 0, maxY, "Y"));
        l.radius = static_cast<int32_t>(Field(w[3], 0, INT32_MAX, "the radius"));
        l.baseIntensity = static_cast<int32_t>(Field(w[4], 0, 255, "the intensity"));
        l.intensity = static_cast<int32_t>(Field(w[5], 0, 255, "the current intensity"));
        l.type = static_cast<int32_t>(Field(w[6], 0, 255, "the type"));
        l.flags = static_cast<int32_t>(Field(w[7], 0, 255, "the flags"));
        l.colour = static_cast<uint32_t>(Field(w[8], 0, 0xFFFFFF, "the colour"));
        l.decay = static_cast<int32_t>(Field(w[9], 0, INT32_MAX, "the decay"));
        clip.lights.push_back(l);
      } else if (w[0] == "end" && w.size() == 1 && sized) {
        // Too many rows are caught at the row itself; too few can only be known here.
        if (rows != clip.height)
          throw PrefabFault{std::to_string(rows) + " rows, not " + std::to_string(clip.height)};
        ended = true;
      } else {
        throw PrefabFault{"not a line of a prefab: " + QuotedWord(line.substr(0, 40))};
      }
    }
    if (!ended) throw PrefabFault{"the file ends before \"end\" (cut short?)"};
  } catch (const PrefabFault& f) {
    return Fail(error, "line " + std::to_string(number) + ": " + f.why);
  }
  // Reached only when every line has passed, so a refused file leaves out as the caller had it.
  out = std::move(clip);
  return true;
}
