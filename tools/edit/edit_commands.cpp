// The command table, its parser and the batch runner.
#include "tools/edit/edit_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

#include "cutscene/script_rules.h"
#include "game/level_file.h"
#include "platform/platform.h"
#include "tools/common/level_source.h"
#include "tools/common/level_source_names.h"
#include "tools/common/png_io.h"
#include "tools/common/whole_file.h"
#include "tools/edit/command_words.h"
#include "tools/edit/edit_files.h"
#include "tools/edit/edit_scene.h"
#include "world/content_names.h"
#include "world/level_format.h"
#include "world/level_rules.h"
#include "world/texture_atlas.h"
#include "world/world.h"

namespace {

using Args = std::vector<std::string>;
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// A command's own fault, reported as "NAME: message".
struct Fail {
  std::string message;
};

// Leaves a handler from any depth. RunEditCommand catches the Fail, puts the command's name before
// the message and discards the output gathered so far, so call this only from code that runs under
// it. Handlers refuse before they change the level, because catching the Fail does not take a
// change back.
[[noreturn]] void Refuse(const std::string& message) { throw Fail{message}; }

// Reads the whole text as a decimal number in lo..hi, both included. The end pointer must reach
// the string's size, so "12a" is refused; errno catches a number too large for long, which strtol
// would otherwise clamp. what names the argument in the message.
int32_t Number(const std::string& text, int32_t lo, int32_t hi, const char* what) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || value < lo || value > hi) {
    Refuse(std::string(what) + " must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi) +
           ", not " + QuotedWord(text));
  }
  return static_cast<int32_t>(value);
}

// Grid coordinates and world units are different scales: CellArg bounds a column or row, UnitArg a
// position across the whole world. A handler must pick the one its model field is kept in.
int32_t CellArg(const std::string& t, const char* what) { return Number(t, 0, kGridSize - 1, what); }
int32_t UnitArg(const std::string& t, const char* what) { return Number(t, 0, kWorldExtent - 1, what); }
int32_t AngleArg(const std::string& t) { return Number(t, 0, kAngleMask, "ANGLE"); }
// A cell code as a number, a name or the level source's grid character for it ('#', 'D', 'P', ...).
uint8_t CodeArg(const std::string& t) {
  uint8_t code = 0;
  std::string why;
  if (!CellCodeOfWord(t, &code, &why)) Refuse(why);
  return code;
}

// The name must be longer than the tail, so "a.toml" passes and a bare ".toml" does not. Upper and
// lower case differ, so "a.TOML" does not pass either.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// Splits each word from index from on at its first '=', so a value may hold one itself: "a=b=c"
// gives key a and value b=c. A word without '=', without a key or without a value is refused.
// Whether a key is known or given twice is left to the callers.
KeyValues Pairs(const Args& args, size_t from) {
  KeyValues pairs;
  for (size_t i = from; i < args.size(); ++i) {
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == args[i].size()) {
      Refuse(QuotedWord(args[i]) + " is not KEY=VALUE");
    }
    pairs.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
  }
  return pairs;
}

// Gives the path a command has to write to. Outside a batch that is the path itself; in a batch it
// is a part file beside it, noted in heldWrites so that RunEditBatch can rename it once the whole
// script has succeeded. A path written twice keeps its one entry, because a second one would later
// try to rename a part file that the first had already moved.
std::string HeldPath(EditSession& s, const std::string& path) {
  if (!s.holdWrites) return path;
  const std::string part = path + ".part";
  for (const auto& held : s.heldWrites) {
    if (held.second == path) return part;
  }
  s.heldWrites.emplace_back(part, path);
  return part;
}

void WriteFile(EditSession& s, const std::string& path, const void* data, size_t size) {
  const std::string target = HeldPath(s, path);
  std::FILE* f = std::fopen(target.c_str(), "wb");
  // The message names the path the user gave, not the part file that may stand in for it.
  if (f == nullptr) Refuse("cannot write " + QuoteArgument(path) + ": " + std::strerror(errno));
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first in the test so that the file is closed after a short write too. It also
  // reports buffered data that could not be written out.
  if (std::fclose(f) != 0 || !ok) Refuse("cannot write " + QuoteArgument(path));
}

// The reference points into the entity vector, so it holds only until that vector or the level is
// changed. Callers that go on to edit turn it into an index first.
EntityRecord& EntityArg(EditorModel& m, const std::string& t) {
  // Tested first, because an empty list would give Number the impossible range 0..-1 to report.
  if (m.level.entities.empty()) Refuse("the level has no entities");
  const int32_t n = Number(t, 0, static_cast<int32_t>(m.level.entities.size()) - 1, "N");
  return m.level.entities[static_cast<size_t>(n)];
}

// ---- The commands ----

using Handler = void (*)(EditSession&, const Args&, std::string& out);

// New and open replace the level: its autosave goes with it (the window asked about unsaved changes first).
void CmdNew(EditSession& s, const Args&, std::string&) {
  RemoveAutosave(s.model);
  NewLevel(s.model);
  ForgetLevelAtlas(s.view);
}

void CmdOpen(EditSession& s, const Args& a, std::string&) {
  std::string why;
  // The autosave is removed only after the level has opened, so a refused file leaves it in place.
  if (!OpenLevel(s.model, a[0], &why)) Refuse(why);
  RemoveAutosave(s.model);
  ForgetLevelAtlas(s.view);
}

// Writes the level as source and makes that file the level's home: path and content folder follow
// it, and the level counts as saved. Outside a batch the write keeps a backup of the old file at
// once. In a batch the text goes to a part file, and the path is noted in heldBackups so that
// RunEditBatch makes the backup just before the rename.
void CmdSave(EditSession& s, const Args& a, std::string& out) {
  if (!EndsWith(a[0], ".toml")) Refuse("FILE must end in .toml");
  const std::string text = LevelSourceText(s.model);
  if (s.holdWrites) {
    WriteFile(s, a[0], text.data(), text.size());
    // Saving the same file twice in one script notes it once; the backup is to hold what was there
    // before the batch.
    if (std::find(s.heldBackups.begin(), s.heldBackups.end(), a[0]) == s.heldBackups.end())
      s.heldBackups.push_back(a[0]);
  } else {
    std::string why;
    if (!WriteKeepingBackup(a[0], text, &why)) Refuse(why);
  }
  s.model.path = a[0];
  s.model.contentFolder = ContentFolderOf(a[0]);
  s.model.hasContentFolder = true;
  // A folder picked with the content command gives way to the folder derived from the saved file.
  s.model.contentChosen = false;
  MarkSaved(s.model);
  RemoveAutosave(s.model);
  out += QuoteArgument(a[0]) + ": saved\n";
}

void CmdBuild(EditSession& s, const Args& a, std::string& out) {
  const std::string path = a.empty() ? SuggestedBuildPath(s.model) : a[0];
  if (!EndsWith(path, ".dat")) Refuse("FILE must end in .dat");
  LevelProblem refusal;
  // The engine's check comes before the bytes are made and before a file is opened, so a refused
  // level leaves an existing file as it was.
  if (!CheckWithEngine(s.model, &refusal)) Refuse(refusal.text + "; nothing written");
  const std::vector<uint8_t> bytes = LevelFileBytes(s.model);
  WriteFile(s, path, bytes.data(), bytes.size());
  // Bytes 4 and 5 hold the version, low byte first: 3 and 0 read as 3 | (0 << 8) = 3. Taken from
  // the bytes just written, so the line reports what is in the file.
  out += QuoteArgument(path) + ": version " + std::to_string(bytes[4] | (bytes[5] << 8)) + ", " +
         std::to_string(bytes.size()) + " bytes\n";
}

// With DIR the folder is checked, stored and marked as chosen; with or without it, the folder now
// in force is printed. No checkpoint is taken, so undo has no step for it.
void CmdContent(EditSession& s, const Args& a, std::string& out) {
  if (!a.empty()) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(a[0], ignored)) Refuse(QuoteArgument(a[0]) + " is not a folder");
    s.model.contentFolder = a[0];
    s.model.hasContentFolder = true;
    s.model.contentChosen = true;
    // The atlas in the view was made for the folder used before, so it is dropped.
    ForgetLevelAtlas(s.view);
  }
  std::string folder;
  if (!LevelContentFolder(s.model, &folder)) {
    out += "no content folder: portals cannot be checked yet\n";
  } else {
    out += "content " + QuoteArgument(folder.empty() ? "." : folder) + "\n";
  }
}

// The pattern of the editing commands: parse and check the arguments, then call Checkpoint, then
// change the level. Checkpoint has to see the level as it was, since that is what undo brings
// back, and a refused argument must not leave an undo step that changes nothing.
void CmdCell(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  const uint8_t code = CodeArg(a[2]);
  Checkpoint(s.model);
  s.model.level.Cell(x, y) = code;
}

void CmdRect(EditSession& s, const Args& a, std::string&) {
  int32_t x0 = CellArg(a[0], "X0"), y0 = CellArg(a[1], "Y0");
  int32_t x1 = CellArg(a[2], "X1"), y1 = CellArg(a[3], "Y1");
  const uint8_t code = CodeArg(a[4]);
  if (a.size() == 6 && a[5] != "outline") Refuse("the last word may only be \"outline\", not " + QuotedWord(a[5]));
  const bool outline = a.size() == 6;
  // The two corners may come in either order; after the swaps the loops run upwards from the
  // top-left one.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  Checkpoint(s.model);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      // With outline only cells on one of the four edges are set: for a 4 by 3 rectangle 10 of the
      // 12 cells, leaving the two in the middle.
      if (!outline || x == x0 || x == x1 || y == y0 || y == y1) s.model.level.Cell(x, y) = code;
    }
  }
}

void CmdLine(EditSession& s, const Args& a, std::string&) {
  const int32_t x0 = CellArg(a[0], "X0"), y0 = CellArg(a[1], "Y0");
  const int32_t x1 = CellArg(a[2], "X1"), y1 = CellArg(a[3], "Y1");
  const uint8_t code = CodeArg(a[4]);
  Checkpoint(s.model);
  // LineCells gives cell numbers that index the grid directly, so no coordinates are needed here.
  for (int32_t c : LineCells(x0, y0, x1, y1)) s.model.level.grid[c] = code;
}

void CmdFill(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  const uint8_t code = CodeArg(a[2]);
  Checkpoint(s.model);
  // The region is worked out once, before the loop writes its first cell, so the writing cannot
  // change which cells belong to it.
  for (int32_t c : FillRegion(s.model.level, x, y)) s.model.level.grid[c] = code;
}

void CmdStart(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y"), angle = AngleArg(a[2]);
  Checkpoint(s.model);
  s.model.level.startX = static_cast<uint16_t>(x);
  s.model.level.startY = static_cast<uint16_t>(y);
  s.model.level.startAngle = static_cast<uint16_t>(angle);
}

void CmdCamera(EditSession& s, const Args& a, std::string&) {
  const int32_t x = UnitArg(a[0], "X"), y = UnitArg(a[1], "Y"), angle = AngleArg(a[2]);
  // The camera belongs to the editor and not to the level, so moving it takes no checkpoint and
  // makes no undo step of its own.
  if (!CameraMayStand(s.model.level, x, y)) {
    Refuse("the player cannot stand at (" + a[0] + ", " + a[1] + "): a wall is within 16 units");
  }
  s.model.camera = EditCamera{x, y, angle};
}

// Builds the record from KIND and the given keys through EntityWithKeys, which has the level
// source reader check them. Without a sprite key, the kind's default sprite is looked up and
// added. The level is touched only after the final record has been accepted.
void CmdEntityAdd(EditSession& s, const Args& a, std::string& out) {
  const int32_t x = UnitArg(a[1], "X"), y = UnitArg(a[2], "Y");
  if (s.model.level.entities.size() >= static_cast<size_t>(kMaxEntities))
    Refuse("a level holds at most 32 entities");
  KeyValues keys{{"kind", a[0]}};
  KeyValues given = Pairs(a, 3);
  keys.insert(keys.end(), given.begin(), given.end());
  // A sprite the user gives is used as it is and switches the lookup of the default off.
  const bool hasSprite =
      std::any_of(given.begin(), given.end(), [](const auto& kv) { return kv.first == "sprite"; });
  EntityRecord e;
  std::string why;
  if (!hasSprite) {
    KeyValues probe = keys;  // a kind the reader refuses is named by its reason
    // Sprite 1 merely completes the trial record, so that a wrong kind or key is reported for what
    // it is and not as a missing sprite.
    probe.emplace_back("sprite", "1");
    if (!EntityWithKeys(nullptr, x, y, probe, e, &why)) Refuse(why);
    uint32_t sprite = 0;
    for (const EntityKindDefault& d : EntityKindDefaults()) sprite = a[0] == d.kind ? d.sprite : sprite;
    // The table holds 0 for "auto" and for a kind that none of the tried sprites stands for, so
    // these need an explicit sprite.
    if (sprite == 0) Refuse("kind " + QuotedWord(a[0]) + " has no sprite of its own: give sprite=N");
    keys.emplace_back("sprite", std::to_string(sprite));
  }
  if (!EntityWithKeys(nullptr, x, y, keys, e, &why)) Refuse(why);
  Checkpoint(s.model);
  s.model.level.entities.push_back(e);
  // The new entity is the last one, so its number is the new size minus 1: the first entity added
  // to an empty level prints "entity 0".
  out += "entity " + std::to_string(s.model.level.entities.size() - 1) + "\n";
}

void CmdEntitySet(EditSession& s, const Args& a, std::string&) {
  EntityRecord& old = EntityArg(s.model, a[0]);
  if (a.size() < 2) Refuse("needs at least one KEY=VALUE");
  EntityRecord e;
  std::string why;
  // The old record supplies the keys that are not named and also the position, which only entity
  // move changes.
  if (!EntityWithKeys(&old, old.x, old.y, Pairs(a, 1), e, &why)) Refuse(why);
  // The index is taken before Checkpoint and used after it, so the write does not rely on the
  // reference still being good.
  const size_t index = static_cast<size_t>(&old - s.model.level.entities.data());
  Checkpoint(s.model);
  s.model.level.entities[index] = e;
}

void CmdEntityMove(EditSession& s, const Args& a, std::string&) {
  EntityRecord& e = EntityArg(s.model, a[0]);
  const int32_t x = UnitArg(a[1], "X"), y = UnitArg(a[2], "Y");
  const size_t index = static_cast<size_t>(&e - s.model.level.entities.data());
  Checkpoint(s.model);
  s.model.level.entities[index].x = x;
  s.model.level.entities[index].y = y;
}

void CmdEntityDelete(EditSession& s, const Args& a, std::string&) {
  EntityRecord& e = EntityArg(s.model, a[0]);
  const auto index = &e - s.model.level.entities.data();
  Checkpoint(s.model);
  // The entities behind the erased one move up, so numbers noted earlier for them are one too high
  // afterwards.
  s.model.level.entities.erase(s.model.level.entities.begin() + index);
}

void CmdPortalAdd(EditSession& s, const Args& a, std::string& out) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  const int32_t ax = CellArg(a[3], "AX"), ay = CellArg(a[4], "AY"), angle = AngleArg(a[5]);
  if (a.size() == 7 && a[6] != "fade") Refuse("the last word may only be \"fade\", not " + QuotedWord(a[6]));
  // Serves only to test the name in the form the level file stores it; the portal itself is made
  // by AddPortal below.
  PortalRecord p;
  // The length is tested before SetFileName puts the name into its fixed-size field, so that a
  // long name is refused and not judged by a shortened form.
  if (a[2].size() > 31) Refuse("TO has " + std::to_string(a[2].size()) + " characters, at most 31 fit");
  SetFileName(p, a[2]);
  if (!IsValidLevelFileName(p.fileName)) {
    Refuse("TO " + QuotedWord(a[2]) +
           " is not a level file name: 5..31 characters ending in .dat, without \\ / : * ? < > | \"");
  }
  // A cell holds at most one portal, and the refusal names the number of the one already there so
  // that it can be changed with portal set.
  const auto& portals = s.model.level.portals;
  for (size_t i = 0; i < portals.size(); ++i) {
    if (portals[i].cellX == x && portals[i].cellY == y)
      Refuse("cell (" + a[0] + ", " + a[1] + ") already has portal " + std::to_string(i));
  }
  if (portals.size() >= static_cast<size_t>(kMaxPortals)) Refuse("a level holds at most 16 portals");
  Checkpoint(s.model);
  s.model.level
      .AddPortal(static_cast<uint8_t>(x), static_cast<uint8_t>(y), a[2].c_str(), static_cast<uint16_t>(ax),
                 static_cast<uint16_t>(ay), static_cast<uint16_t>(angle), a.size() == 7 ? 1 : 0)
      .unused = 0;  // as the source reader makes it
  // portals refers to the level's own list, so its size already counts the new portal.
  out += "portal " + std::to_string(portals.size() - 1) + "\n";
}

void CmdPortalSet(EditSession& s, const Args& a, std::string&) {
  auto& portals = s.model.level.portals;
  if (portals.empty()) Refuse("the level has no portals");
  const int32_t n = Number(a[0], 0, static_cast<int32_t>(portals.size()) - 1, "N");
  // The keys are applied to a copy, which is stored only after the last one has been accepted.
  // With "ax=5 fade=2" the refused fade leaves the arrival cell unchanged too.
  PortalRecord p = portals[static_cast<size_t>(n)];
  for (const auto& [key, value] : Pairs(a, 1)) {
    if (key == "to") {
      if (value.size() > 31) Refuse("to has " + std::to_string(value.size()) + " characters, at most 31 fit");
      SetFileName(p, value);
      if (!IsValidLevelFileName(p.fileName)) Refuse("to " + QuotedWord(value) + " is not a level file name");
    } else if (key == "ax") {
      p.destX = static_cast<uint16_t>(CellArg(value, "ax"));
    } else if (key == "ay") {
      p.destY = static_cast<uint16_t>(CellArg(value, "ay"));
    } else if (key == "angle") {
      p.destAngle = static_cast<uint16_t>(Number(value, 0, kAngleMask, "angle"));
    } else if (key == "fade") {
      p.fade = static_cast<uint8_t>(Number(value, 0, 1, "fade"));
    } else {
      Refuse("unknown key " + QuotedWord(key) + " (to, ax, ay, angle, fade)");
    }
  }
  Checkpoint(s.model);
  portals[static_cast<size_t>(n)] = p;
}

void CmdPortalDelete(EditSession& s, const Args& a, std::string&) {
  auto& portals = s.model.level.portals;
  // Tested before Number for the same reason as in EntityArg: an empty list has no valid range.
  if (portals.empty()) Refuse("the level has no portals");
  const int32_t n = Number(a[0], 0, static_cast<int32_t>(portals.size()) - 1, "N");
  Checkpoint(s.model);
  portals.erase(portals.begin() + n);
}

// ---- Lighting ----

// A colour as 0xRRGGBB ('#' would start a comment).
uint32_t ColourArg(const std::string& t) {
  // Stays empty when the 0x prefix or the length is wrong, so the one test below covers the form
  // as well as the digits. "0x10FF80" leaves "10FF80", which is read as base 16.
  std::string digits;
  if (t.size() == 8 && (t.rfind("0x", 0) == 0 || t.rfind("0X", 0) == 0)) digits = t.substr(2);
  if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    Refuse("COLOUR must be 0xRRGGBB, not " + QuotedWord(t));
  return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// Row by row, in the same order as the grid's cell numbers: column 3 of row 2 is 2 * kGridSize +
// 3. CmdLightmapFill relies on this when it uses one number for both.
size_t LightmapIndex(int32_t x, int32_t y) {
  return static_cast<size_t>(y) * static_cast<size_t>(kGridSize) + static_cast<size_t>(x);
}

// Lights, the lighting header and the lightmap exist from their version on.
void Lit(EditorModel& m) { m.level.version = kLevelLightingSince; }

// Gives an index and not a reference, so it stays usable after the checkpoint.
size_t LightArg(EditorModel& m, const std::string& t) {
  if (m.level.lights.empty()) Refuse("the level has no lights");
  return static_cast<size_t>(Number(t, 0, static_cast<int32_t>(m.level.lights.size()) - 1, "N"));
}

void CmdLightAdd(EditSession& s, const Args& a, std::string& out) {
  const int32_t x = UnitArg(a[0], "X"), y = UnitArg(a[1], "Y");
  if (s.model.level.lights.size() >= static_cast<size_t>(kMaxLevelLights))
    Refuse("a level holds at most 13 lights");
  LightSource l;
  std::string why;
  if (!LightWithKeys(nullptr, x, y, Pairs(a, 2), l, &why)) Refuse(why);
  Checkpoint(s.model);
  // The version changes after the checkpoint, so undoing the first light also brings back the
  // version the level had before.
  Lit(s.model);
  s.model.level.lights.push_back(l);
  out += "light " + std::to_string(s.model.level.lights.size() - 1) + "\n";
}

void CmdLightSet(EditSession& s, const Args& a, std::string&) {
  const size_t n = LightArg(s.model, a[0]);
  // A copy, so the old values stay available while the new light is put together and the list is
  // only written at the end.
  const LightSource old = s.model.level.lights[n];
  LightSource l;
  std::string why;
  if (!LightWithKeys(&old, old.x, old.y, Pairs(a, 1), l, &why)) Refuse(why);
  Checkpoint(s.model);
  s.model.level.lights[n] = l;
}

void CmdLightMove(EditSession& s, const Args& a, std::string&) {
  const size_t n = LightArg(s.model, a[0]);
  const int32_t x = UnitArg(a[1], "X"), y = UnitArg(a[2], "Y");
  Checkpoint(s.model);
  s.model.level.lights[n].x = x;
  s.model.level.lights[n].y = y;
}

void CmdLightDelete(EditSession& s, const Args& a, std::string&) {
  const size_t n = LightArg(s.model, a[0]);
  Checkpoint(s.model);
  s.model.level.lights.erase(s.model.level.lights.begin() + static_cast<std::ptrdiff_t>(n));
}

void CmdLighting(EditSession& s, const Args& a, std::string&) {
  LightingHeader h;
  std::string why;
  // The present settings are handed over as the base, and the result goes into h, so a refused key
  // leaves the level's lighting as it is.
  if (!LightingWithKeys(s.model.level.lighting, Pairs(a, 0), h, &why)) Refuse(why);
  Checkpoint(s.model);
  Lit(s.model);
  s.model.level.lighting = h;
}

void CmdLightmapCell(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  const uint32_t colour = ColourArg(a[2]);
  Checkpoint(s.model);
  Lit(s.model);
  s.model.level.lightmap[LightmapIndex(x, y)] = colour;
}

void CmdLightmapRect(EditSession& s, const Args& a, std::string&) {
  int32_t x0 = CellArg(a[0], "X0"), y0 = CellArg(a[1], "Y0");
  int32_t x1 = CellArg(a[2], "X1"), y1 = CellArg(a[3], "Y1");
  const uint32_t colour = ColourArg(a[4]);
  // As in CmdRect, the corners may be given in either order.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  Checkpoint(s.model);
  Lit(s.model);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) s.model.level.lightmap[LightmapIndex(x, y)] = colour;
  }
}

// Recolours the connected cells that share the colour of (X, Y), going left, right, up and down
// but not diagonally. It keeps its own stack of cell numbers instead of calling itself, so a large
// area cannot exhaust the call stack.
void CmdLightmapFill(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  const uint32_t colour = ColourArg(a[2]);
  std::vector<uint32_t>& map = s.model.level.lightmap;
  // Read before the loop, because the first step overwrites this very cell.
  const uint32_t from = map[LightmapIndex(x, y)];
  Checkpoint(s.model);
  Lit(s.model);
  std::vector<int32_t> stack{y * kGridSize + x};
  // Needed when the new colour equals the old one: the map then looks unfilled after each write,
  // and without the marks the fill would go on for ever. Marking a cell when it is pushed also
  // keeps it from being pushed twice.
  std::vector<uint8_t> seen(kCellCount, 0);
  seen[static_cast<size_t>(stack[0])] = 1;
  while (!stack.empty()) {
    const int32_t c = stack.back();
    stack.pop_back();
    map[static_cast<size_t>(c)] = colour;
    // Undoes the cell number: with a grid 64 wide, cell 130 would be column 2 of row 2.
    const int32_t cx = c % kGridSize, cy = c / kGridSize;
    const int32_t next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& n : next) {
      // The edges are tested on column and row, not on the cell number, because one step left of
      // column 0 would otherwise land at the end of the row above.
      if (n[0] < 0 || n[0] >= kGridSize || n[1] < 0 || n[1] >= kGridSize) continue;
      const size_t i = LightmapIndex(n[0], n[1]);
      if (seen[i] == 0 && map[i] == from) {
        seen[i] = 1;
        stack.push_back(static_cast<int32_t>(i));
      }
    }
  }
}

// ---- The cutscene ----

// The cutscene exists from its version on.
void Scripted(EditorModel& m) { m.level.version = std::max<uint16_t>(m.level.version, kLevelScriptSince); }

void CmdTextAdd(EditSession& s, const Args& a, std::string& out) {
  if (s.model.level.texts.size() >= static_cast<size_t>(kMaxTexts)) Refuse("a level holds at most 32 texts");
  std::array<char, kLevelTextBytes> text{};
  std::vector<std::string> warnings;
  std::string why;
  if (!TextFromUtf8(a[0], text, &warnings, &why)) Refuse(why);
  Checkpoint(s.model);
  Scripted(s.model);
  s.model.level.texts.push_back(text);
  const std::string n = std::to_string(s.model.level.texts.size() - 1);
  // Each warning's part before its first colon is replaced by the number the text has now been
  // given, as "text 3: ...". The loop takes copies, since replace changes the string.
  for (std::string w : warnings) out += "warning: " + w.replace(0, w.find(':'), "text " + n) + "\n";
  out += "text " + n + "\n";
}

void CmdTextSet(EditSession& s, const Args& a, std::string& out) {
  auto& texts = s.model.level.texts;
  if (texts.empty()) Refuse("the level has no texts");
  const int32_t n = Number(a[0], 0, static_cast<int32_t>(texts.size()) - 1, "N");
  std::array<char, kLevelTextBytes> text{};
  std::vector<std::string> warnings;
  std::string why;
  if (!TextFromUtf8(a[1], text, &warnings, &why)) Refuse(why);
  Checkpoint(s.model);
  // The number stays the same, so script events that refer to the text by number now show the new
  // one.
  texts[static_cast<size_t>(n)] = text;
  for (std::string w : warnings) out += "warning: " + w.replace(0, w.find(':'), "text " + a[0]) + "\n";
}

// Checks run from the words themselves to the event's place in the script: it must parse, an end
// event must be the only one and not lie before the last event, and the script rules must accept
// it. Only then is its place found and the level changed.
void CmdEventAdd(EditSession& s, const Args& a, std::string& out) {
  auto& events = s.model.level.events;
  if (events.size() >= static_cast<size_t>(kMaxScriptEvents)) Refuse("a script holds at most 128 events");
  ScriptEvent e;
  std::string why;
  if (!EventFromWords(a, e, &why)) Refuse(why);
  if (e.opcode == kOpEnd && !events.empty() && events.back().opcode == kOpEnd)
    Refuse("the script already ends with event " + std::to_string(events.size() - 1));
  // With a last event at time 100, an end at 80 is refused and one at 100 is accepted, because
  // only a later time of the last event stands in the way.
  if (e.opcode == kOpEnd && !events.empty() && events.back().time > e.time)
    Refuse("the end comes last: at " + std::to_string(events.back().time) + " or later");
  if (!CheckEvent(s.model.level, e, &why)) Refuse(why);
  // The place is found before the checkpoint and printed as the event's number; events from that
  // place on move up by one.
  const size_t at = EventPlace(events, e);
  Checkpoint(s.model);
  Scripted(s.model);
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), e);
  out += "event " + std::to_string(at) + "\n";
}

void CmdEventDelete(EditSession& s, const Args& a, std::string&) {
  auto& events = s.model.level.events;
  if (events.empty()) Refuse("the script has no events");
  const int32_t n = Number(a[0], 0, static_cast<int32_t>(events.size()) - 1, "N");
  Checkpoint(s.model);
  events.erase(events.begin() + n);
}

void CmdAutostart(EditSession& s, const Args& a, std::string&) {
  if (a[0] != "on" && a[0] != "off") Refuse("say on or off, not " + QuotedWord(a[0]));
  Checkpoint(s.model);
  Scripted(s.model);
  // The flags are set as a whole: on leaves just the autostart flag, off leaves none.
  s.model.level.scriptFlags = a[0] == "on" ? kScriptFlagAutostart : 0;
}

// ---- Textures ----

void CmdTextureImport(EditSession& s, const Args& a, std::string& out) {
  const int32_t slot = Number(a[0], 0, kTextureSlots - 1, "SLOT");
  if (!EndsWith(a[1], ".png")) Refuse("FILE must end in .png");
  std::string why;
  // The picture goes into the view's atlas and not into the level, so there is no checkpoint here,
  // and texture save is what writes it to a file.
  if (!ImportTexture(s.view, LevelContentFolder(s.model), slot, a[1], &why)) Refuse(why);
  out += "slot " + a[0] + "\n";
}

void CmdTextureSave(EditSession& s, const Args& a, std::string& out) {
  std::string path;
  // A given FILE wins; otherwise the pack's place in the content folder is used, and without such
  // a folder the command is refused.
  if (!a.empty()) {
    path = a[0];
  } else if (LevelContentFolder(s.model, &path)) {
    path = TexturePackOf(path);
  } else {
    Refuse("the level has no folder yet: save it, name one with content DIR, or give FILE");
  }
  std::string why;
  // Passes through HeldPath, so in a batch the pack appears under its real name only together with
  // the script's other files.
  if (!SaveTexturePack(s.view, LevelContentFolder(s.model), HeldPath(s, path), &why)) Refuse(why);
  out += path + ": " + std::to_string(std::max(s.view.packCount, 1)) + " slots\n";
}

void CmdScript(EditSession& s, const Args&, std::string& out) { out += ScriptText(s.model); }

struct Rect {
  int32_t x0, y0, x1, y1;
};
// The corners in any order come back with x0 <= x1 and y0 <= y1, which the rectangle commands rely
// on. Reads a[0] to a[3], so callers need at least four words.
Rect RectArgs(const Args& a) {
  Rect r{CellArg(a[0], "X0"), CellArg(a[1], "Y0"), CellArg(a[2], "X1"), CellArg(a[3], "Y1")};
  if (r.x0 > r.x1) std::swap(r.x0, r.x1);
  if (r.y0 > r.y1) std::swap(r.y0, r.y1);
  return r;
}

void CmdCopy(EditSession& s, const Args& a, std::string&) {
  Rect r = RectArgs(a);
  // The clip is kept beside the level in the model, and copying leaves the level alone, so no undo
  // step is made.
  s.model.clip = CopyRect(s.model.level, r.x0, r.y0, r.x1, r.y1);
}

void CmdCut(EditSession& s, const Args& a, std::string&) {
  Rect r = RectArgs(a);
  // Copied before the rectangle is emptied, or the clip would hold the emptied cells.
  s.model.clip = CopyRect(s.model.level, r.x0, r.y0, r.x1, r.y1);
  Checkpoint(s.model);
  ClearRect(s.model.level, r.x0, r.y0, r.x1, r.y1);
}

// The paste is tried on the live level while before keeps the old one. The swap then puts the old
// level back so that Checkpoint records it, and before, now holding the pasted level, is moved in.
// Taking the checkpoint first would leave an undo step behind when the paste is refused.
void CmdPaste(EditSession& s, const Args& a, std::string&) {
  const int32_t x = CellArg(a[0], "X"), y = CellArg(a[1], "Y");
  LevelBuilder before = s.model.level;
  std::string why;
  if (!PasteClip(s.model.level, s.model.clip, x, y, &why)) Refuse(why);
  std::swap(before, s.model.level);
  Checkpoint(s.model);
  s.model.level = std::move(before);
}

// The clip's rectangle placed at (x, y), cut to the grid, as the line a selection takes.
std::string PlacedRect(const GridClip& clip, int32_t x, int32_t y) {
  // Both corners are included, hence the minus 1: a clip 5 wide at column 10 ends at column 14. A
  // clip reaching over the right or bottom edge is reported only up to the last column or row.
  return "rect " + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(std::min(x + clip.width - 1, kGridSize - 1)) + " " +
         std::to_string(std::min(y + clip.height - 1, kGridSize - 1)) + "\n";
}

// A turn in degrees clockwise as quarter turns.
int32_t TurnArg(const std::string& t) {
  // Compared as words, so "090" or "360" is refused and not rounded to a quarter turn.
  if (t == "0") return 0;
  if (t == "90") return 1;
  if (t == "180") return 2;
  if (t == "270") return 3;
  Refuse("the turn must be 0, 90, 180 or 270 (degrees clockwise), not " + QuotedWord(t));
}

// Replaces the rectangle r by clip placed at its top-left cell, as one undo step.
void PlaceOver(EditSession& s, const Rect* r, const GridClip& clip, int32_t x, int32_t y, std::string& out) {
  // The work is done on a copy, so a refused paste leaves the level untouched and without an undo
  // step.
  LevelBuilder after = s.model.level;
  // The old rectangle is emptied first, with its lights, so that what stood in it does not remain
  // beside the turned or mirrored copy. A null r means nothing is to be emptied, as when a prefab
  // is placed.
  if (r != nullptr) ClearRectWithLights(after, r->x0, r->y0, r->x1, r->y1);
  std::string why;
  if (!PasteClip(after, clip, x, y, &why)) Refuse(why);
  Checkpoint(s.model);
  s.model.level = std::move(after);
  out += PlacedRect(clip, x, y);
}

void CmdRotate(EditSession& s, const Args& a, std::string& out) {
  const Rect r = RectArgs(a);
  // A quarter turn swaps width and height: a rectangle 4 wide and 2 high comes back 2 wide and 4
  // high from the same top-left cell. It may thus cover cells outside the old rectangle, which is
  // why the new one is printed.
  const int32_t turns = a.size() == 5 ? TurnArg(a[4]) : 1;
  const GridClip clip = TransformClip(CopyRectWithLights(s.model.level, r.x0, r.y0, r.x1, r.y1), turns, false);
  PlaceOver(s, &r, clip, r.x0, r.y0, out);
}

// Mirroring left to right takes (x, y) to (-x, y), and half a turn takes that to (x, -y), which is
// the mirror image top to bottom. One mirroring operation therefore serves both axes.
void CmdFlip(EditSession& s, const Args& a, std::string& out) {
  const Rect r = RectArgs(a);
  const std::string axis = a.size() == 5 ? a[4] : "x";
  if (axis != "x" && axis != "y")
    Refuse("the axis is x (left to right) or y (top to bottom), not " + QuotedWord(axis));
  // Top to bottom is left to right and half a turn.
  const GridClip clip =
      TransformClip(CopyRectWithLights(s.model.level, r.x0, r.y0, r.x1, r.y1), axis == "y" ? 2 : 0, true);
  PlaceOver(s, &r, clip, r.x0, r.y0, out);
}

void CmdPrefabSave(EditSession& s, const Args& a, std::string& out) {
  // Drops the file name, so that RectArgs finds the corners at the indexes it expects.
  const Args corners(a.begin() + 1, a.end());
  const Rect r = RectArgs(corners);
  const std::string text = PrefabText(CopyRectWithLights(s.model.level, r.x0, r.y0, r.x1, r.y1));
  WriteFile(s, a[0], text.data(), text.size());
  // Both corners count, so columns 3 to 6 make a width of 4.
  out += QuoteArgument(a[0]) + ": " + std::to_string(r.x1 - r.x0 + 1) + "x" + std::to_string(r.y1 - r.y0 + 1) +
         " cells\n";
}

void CmdPrefabPlace(EditSession& s, const Args& a, std::string& out) {
  const int32_t x = CellArg(a[1], "X"), y = CellArg(a[2], "Y");
  int32_t turns = 0;
  bool flip = false;
  // The turn may only come directly after X Y, and flip may come there or after the turn. "90
  // flip" and "flip" are accepted; "flip 90" and "flip flip" are refused at their second word.
  for (size_t i = 3; i < a.size(); ++i) {
    if (a[i] == "flip" && !flip) {
      flip = true;
    } else if (i == 3) {
      turns = TurnArg(a[i]);
    } else {
      Refuse("after X Y come a turn (0, 90, 180, 270) and \"flip\", not " + QuotedWord(a[i]));
    }
  }
  std::string text, why;
  if (!ReadWholeFile(a[0], text, &why)) Refuse("cannot read " + QuoteArgument(a[0]) + ": " + why);
  GridClip clip;
  // The file is read into a clip of its own, so the one filled by copy stays available for paste.
  if (!ReadPrefab(text, clip, &why)) Refuse(QuoteArgument(a[0]) + ": " + why);
  PlaceOver(s, nullptr, TransformClip(clip, turns, flip), x, y, out);
}

void CmdUndo(EditSession& s, const Args&, std::string& out) {
  std::string text;
  // Undo hands back the text of the command it took back, which RunEditCommand had stored as the
  // model's commandText.
  if (!Undo(s.model, &text)) Refuse("nothing to undo");
  out += "undo: " + text + "\n";
}

void CmdRedo(EditSession& s, const Args&, std::string& out) {
  std::string text;
  if (!Redo(s.model, &text)) Refuse("nothing to redo");
  out += "redo: " + text + "\n";
}

void CmdHistory(EditSession& s, const Args&, std::string& out) {
  // Steps that are done are indented by two blanks, so their text lines up with that of the steps
  // marked "- ".
  for (const HistoryStep& h : History(s.model)) out += (h.done ? "  " : "- ") + h.text + "\n";
}

void CmdProblems(EditSession& s, const Args&, std::string& out) {
  for (const LevelProblem& p : FindProblems(s.model))
    out += std::string(SeverityName(p.severity)) + ": " + p.text + "\n";
}

// `check` fails with exit status 3 while an error remains; it prints every problem first.
struct CheckFail {
  std::string message;
};

// Prints the problems first and then throws CheckFail, not Fail, because RunEditCommand keeps the
// output for a CheckFail and clears it for a Fail. Warnings are printed but not counted.
void CmdCheck(EditSession& s, const Args&, std::string& out) {
  const std::vector<LevelProblem> problems = FindProblems(s.model);
  int errors = 0;
  for (const LevelProblem& p : problems) {
    out += std::string(SeverityName(p.severity)) + ": " + p.text + "\n";
    errors += p.severity == ProblemSeverity::kError ? 1 : 0;
  }
  // The sum is put into words for one and for several: "1 error remains", "2 errors remain".
  if (errors > 0) throw CheckFail{std::to_string(errors) + (errors == 1 ? " error remains" : " errors remain")};
  out += "check: no errors\n";
}

// ---- Search ----

void Found(const std::vector<FoundPlace>& found, std::string& out) {
  for (const FoundPlace& f : found) out += f.text + "\n";
  out += std::to_string(found.size()) + " found\n";
}

void CmdFindEntity(EditSession& s, const Args& a, std::string& out) {
  bool known = a[0] == "*";
  // Goes through the kind table, which includes "auto", so a mistyped kind is refused and not
  // answered with "0 found".
  for (const EntityKindDefault& d : EntityKindDefaults()) known |= a[0] == d.kind;
  if (!known) Refuse("KIND " + QuotedWord(a[0]) + " is not * or a kind (auto, inert, enemy, health, ...)");
  Found(FindEntities(s.model.level, a[0]), out);
}

void CmdFindPortal(EditSession& s, const Args& a, std::string& out) {
  Found(FindPortals(s.model.level, a[0]), out);
}

void CmdFindCell(EditSession& s, const Args& a, std::string& out) {
  Found(FindCells(s.model.level, CodeArg(a[0])), out);
}

// Collects the options, has the engine render the model into the shared block, and writes the
// frame found there as a PNG. Nothing is rendered when an option is refused.
void CmdView(EditSession& s, const Args& a, std::string& out) {
  if (!EndsWith(a[0], ".png")) Refuse("FILE must end in .png");
  ViewOptions options;
  for (const auto& [key, value] : Pairs(a, 1)) {
    if (key == "mode") {
      options.lightingMode = Number(value, 0, 2, "mode");
    } else if (key == "phase") {
      options.lightPhase = static_cast<uint32_t>(Number(value, 0, 0x7FFFFFFF, "phase"));
    } else if (key == "tick") {
      // A tick only has a meaning within a script, so a level without events is refused before the
      // number is read.
      if (s.model.level.events.empty()) Refuse("tick: the level has no cutscene");
      options.cutsceneTick = Number(value, 0, static_cast<int32_t>(kLastSceneTick), "tick");
    } else {
      Refuse("unknown key " + QuotedWord(key) + " (mode=M, phase=P, tick=T)");
    }
  }
  std::string why;
  if (!RenderLiveView(s.view, s.model, options, &why)) Refuse(why);
  const std::string target = HeldPath(s, a[0]);
  // The pixels are read straight from the shared block, so they must be written out before another
  // render replaces them.
  if (!WritePng(target.c_str(), s.view.client.block->frame, kScreenWidth, kScreenHeight)) {
    Refuse("cannot write " + QuoteArgument(a[0]));
  }
  // Notes the path as the user gave it, not the part file that a batch writes first.
  s.lastViewPath = a[0];
  out += a[0] + "\n";
}

struct CommandEntry {
  EditCommandInfo info;
  // Handlers read a[0], a[1] and so on without looking at the size, so this must cover each
  // argument a handler reads unconditionally; RunEditCommand enforces it beforehand.
  int minArgs;
  int maxArgs;  // -1: any number
  Handler run;
};

// The one list from which commands are found, their argument counts checked and their descriptions
// taken through EditCommand. A name may have two words, and the order does not matter for finding
// a command, since the longest matching name wins: "lightmap rect" is preferred to "lightmap".
constexpr CommandEntry kCommands[] = {
    {{"new", "", "start an empty level (a wall ring, the start in cell 2 2)"}, 0, 0, CmdNew},
    {{"open", "FILE", "open a level source (.toml) or a level file (.dat)"}, 1, 1, CmdOpen},
    {{"save", "FILE", "write the level as source (.toml)"}, 1, 1, CmdSave},
    {{"build", "[FILE]",
      "write the level file (.dat) after the engine's own check; a refusal names the rule and the cell and "
      "writes nothing. Without FILE, into the content folder the game reads levels from, under the level's "
      "name (assets/src/map.toml builds assets/map.dat)"},
     0,
     1,
     CmdBuild},
    {{"content", "[DIR]",
      "use DIR as the level's content folder (its textures, sprites, sounds and portal destinations) and print "
      "it; a level starts with its file's folder (the folder above src/), or the working folder's assets/"},
     0,
     1,
     CmdContent},
    {{"cell", "X Y CODE",
      "set cell (X, Y) to CODE: 0..15, a name (empty, wall, wall2..wall15, door, open-door, pane, portal) or "
      "the character the level source's grid writes it with"},
     3,
     3,
     CmdCell},
    {{"rect", "X0 Y0 X1 Y1 CODE [outline]",
      "set every cell of the rectangle, corners included; with \"outline\", only its border"},
     5,
     6,
     CmdRect},
    {{"line", "X0 Y0 X1 Y1 CODE", "set the cells of the straight line between the two cells, both included"},
     5,
     5,
     CmdLine},
    {{"fill", "X Y CODE", "set the 4-connected cells of (X, Y)'s code, starting there"}, 3, 3, CmdFill},
    {{"start", "X Y ANGLE", "put the player's start in cell (X, Y) facing ANGLE"}, 3, 3, CmdStart},
    {{"camera", "X Y ANGLE", "put the view's camera at (X, Y) in world units, where the player could stand"},
     3,
     3,
     CmdCamera},
    {{"entity add", "KIND X Y [KEY=VALUE...]",
      "add an entity of a level source kind (enemy, health, ...; auto takes it from the sprite) with its foot "
      "at (X, Y) in world units; the keys are the level source's (sprite, scale, health, ...); prints "
      "\"entity N\""},
     3,
     -1,
     CmdEntityAdd},
    {{"entity set", "N KEY=VALUE...", "change entity N's keys (kind, sprite, scale, health, ...)"},
     2,
     -1,
     CmdEntitySet},
    {{"entity move", "N X Y", "move entity N's foot to (X, Y) in world units"}, 3, 3, CmdEntityMove},
    {{"entity delete", "N", "remove entity N (the later ones move down by one)"}, 1, 1, CmdEntityDelete},
    {{"portal add", "X Y TO AX AY ANGLE [fade]",
      "a portal on cell (X, Y) to level file TO, arriving in cell (AX, AY) facing ANGLE, fading when \"fade\" "
      "is given; prints \"portal N\""},
     6,
     7,
     CmdPortalAdd},
    {{"portal set", "N KEY=VALUE...",
      "change portal N: to=FILE, ax=AX, ay=AY (the arrival cell), angle=ANGLE, fade=0|1; its number, which a "
      "cutscene's level change names, stays"},
     2,
     -1,
     CmdPortalSet},
    {{"portal delete", "N", "remove portal N (the later ones move down by one)"}, 1, 1, CmdPortalDelete},
    {{"copy", "X0 Y0 X1 Y1", "copy the rectangle with the entities and portals in it"}, 4, 4, CmdCopy},
    {{"cut", "X0 Y0 X1 Y1", "copy the rectangle, then empty it"}, 4, 4, CmdCut},
    {{"paste", "X Y", "paste what was copied with its top-left cell at (X, Y); also into another level"},
     2,
     2,
     CmdPaste},
    {{"rotate", "X0 Y0 X1 Y1 [90|180|270]",
      "turn the rectangle with what stands in it (entities, portals, lights) clockwise, 90 degrees unless "
      "told, about its top-left cell; prints the rectangle it now covers"},
     4,
     5,
     CmdRotate},
    {{"flip", "X0 Y0 X1 Y1 [x|y]",
      "mirror the rectangle with what stands in it left to right (x, the default) or top to bottom (y)"},
     4,
     5,
     CmdFlip},
    {{"prefab save", "FILE X0 Y0 X1 Y1",
      "write the rectangle with the entities, portals and lights in it as a prefab file "
      "(docs/prefab-format.md)"},
     5,
     5,
     CmdPrefabSave},
    {{"prefab place", "FILE X Y [0|90|180|270] [flip]",
      "place a prefab file with its top-left cell at (X, Y), turned clockwise and mirrored left to right "
      "(before the turn) when told; a damaged file is refused with the reason; prints the rectangle placed"},
     3,
     5,
     CmdPrefabPlace},
    {{"undo", "", "take back the last edit; prints \"undo: \" and the command taken back"}, 0, 0, CmdUndo},
    {{"redo", "", "do again the last edit taken back; prints \"redo: \" and the command"}, 0, 0, CmdRedo},
    {{"history", "",
      "print the undo history, oldest first: the commands done, then those taken back (marked \"- \")"},
     0,
     0,
     CmdHistory},
    {{"problems", "",
      "print one line per problem, \"error: \" (the engine refuses the level, or a portal's destination) or "
      "\"warning: \" (a designer's hint) and the place: the engine's refusal and the designer checks"},
     0,
     0,
     CmdProblems},
    {{"check", "",
      "print the problems as problems does and fail the batch with exit status 3 while an error remains"},
     0,
     0,
     CmdCheck},
    {{"find entity", "KIND", "list the entities of KIND (auto, inert, enemy, health, ...; * for all)"},
     1,
     1,
     CmdFindEntity},
    {{"find portal", "TO", "list the portals to level file TO (* for all)"}, 1, 1, CmdFindPortal},
    {{"find cell", "CODE", "list the cells holding CODE"}, 1, 1, CmdFindCell},
    {{"view", "FILE.png [mode=M] [phase=P] [tick=T]",
      "write the live view from the camera as the engine's preview server renders it (lighting mode M, light "
      "phase P); with tick=T, the cutscene's view T ticks after its start: its camera, caption and fade"},
     1,
     4,
     CmdView},
    {{"light add", "X Y [KEY=VALUE...]",
      "add a light at (X, Y) in world units; the keys are the level source's (radius, intensity, current, "
      "type=static|steady|flash|pulse, active, line_of_sight, flicker, colour=0xRRGGBB, decay); prints "
      "\"light N\""},
     2,
     -1,
     CmdLightAdd},
    {{"light set", "N KEY=VALUE...", "change light N's keys"}, 2, -1, CmdLightSet},
    {{"light move", "N X Y", "move light N to (X, Y) in world units"}, 3, 3, CmdLightMove},
    {{"light delete", "N", "remove light N (the later ones move down by one)"}, 1, 1, CmdLightDelete},
    {{"lighting", "KEY=VALUE...",
      "set the level's lighting: mode=off|baked|dynamic, ambient, flashlight=on|off, flashlight_range, "
      "flashlight_intensity, flashlight_cone"},
     1,
     -1,
     CmdLighting},
    {{"lightmap", "X Y COLOUR", "set cell (X, Y) of the lightmap to COLOUR (0xRRGGBB)"}, 3, 3, CmdLightmapCell},
    {{"lightmap rect", "X0 Y0 X1 Y1 COLOUR", "set the lightmap in the rectangle, corners included"},
     5,
     5,
     CmdLightmapRect},
    {{"lightmap fill", "X Y COLOUR", "set the 4-connected lightmap cells of (X, Y)'s colour, starting there"},
     3,
     3,
     CmdLightmapFill},
    {{"text add", "\"TEXT\"",
      "add a cutscene text (UTF-8, stored as Windows-1251, at most 95 bytes); a character the game's font "
      "draws as '?' is warned of; prints \"text N\""},
     1,
     1,
     CmdTextAdd},
    {{"text set", "N \"TEXT\"", "replace text N"}, 2, 2, CmdTextSet},
    {{"event add", "TIME OPCODE ARGS...",
      "add a script event as the level source's script writes it (\"40 fade 16 20\"), placed after the "
      "events of its time and before the end, and checked by the engine's script rules; prints \"event N\""},
     2,
     -1,
     CmdEventAdd},
    {{"event delete", "N", "remove event N"}, 1, 1, CmdEventDelete},
    {{"cutscene autostart", "on|off", "whether the cutscene starts when the level is entered"},
     1,
     1,
     CmdAutostart},
    {{"script", "", "print the script as the level source writes it"}, 0, 0, CmdScript},
    {{"texture import", "SLOT FILE.png",
      "put a 128x128 PNG into texture slot SLOT (0..15), checked as tarsk-texpack build checks it; the view "
      "shows it at once"},
     2,
     2,
     CmdTextureImport},
    {{"texture save", "[FILE]",
      "write the level's texture pack as tarsk-texpack build writes one, by default beside the level "
      "(textures/texturepack.bin of its content folder)"},
     0,
     1,
     CmdTextureSave},
};

// The level source's text of one entity as KEY = VALUE pairs (the source writer's own keys and forms).
KeyValues SourceKeysOf(const EntityRecord& e) {
  // Puts the entity alone into an otherwise empty level, lets the source writer turn that into
  // text, and picks the entity's lines out of it. The keys and number forms are thereby the ones
  // the reader takes back. On the heap, since the staging holds the arrays of a whole level.
  auto staging = std::make_unique<LevelStaging>();
  staging->version = kLevelPortalsSince;  // entity positions in world units
  staging->entityCount = 1;
  staging->entities[0] = e;
  std::istringstream text(WriteLevelSource(*staging));
  KeyValues keys;
  std::string line;
  bool inEntity = false;
  while (std::getline(text, line)) {
    if (line == "[[entity]]") {
      inEntity = true;
    } else if (inEntity && line.empty()) {
      // A blank line ends the entity's table, and what follows belongs to something else.
      break;
    } else if (inEntity) {
      const size_t eq = line.find(" = ");
      // The position is left out because EntityWithKeys writes its own "at" line from x and y.
      if (eq != std::string::npos && line.compare(0, eq, "at") != 0)
        keys.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
  }
  return keys;
}

// Keeps keys unique: a known key gets the new value in its old place and a new one is added at the
// end. Two lines with the same key would not be valid in the source text made from these pairs.
void SetKey(KeyValues& keys, const std::string& key, const std::string& value) {
  for (auto& kv : keys) {
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  }
  keys.emplace_back(key, value);
}

void DropKey(KeyValues& keys, const std::string& key) {
  std::erase_if(keys, [&](const auto& kv) { return kv.first == key; });
}

// The words of a line: blank-separated, a word in double quotes may hold blanks, '#' before a word starts a
// comment.
// The words of a command table name ("entity add").
std::vector<std::string> NameWords(const char* name) {
  // The table's names are plain words without quotes, so the split cannot fail and its result is
  // not looked at.
  std::vector<std::string> words;
  SplitCommandWords(name, words, nullptr);
  return words;
}

}  // namespace

const std::vector<EntityKindDefault>& EntityKindDefaults() {
  // Built on the first call and kept. EntityWithKeys is called while the table is being built, so
  // it must not ask for this table itself.
  static const std::vector<EntityKindDefault> table = [] {
    std::vector<EntityKindDefault> rows{{"auto", 0}};
    auto world = std::make_unique<World>();
    for (const char* kind : level_source::kKindNames) {
      // The kind's code as the reader writes it, then the first sprite the engine reads as that kind.
      EntityRecord probe;
      EntityWithKeys(nullptr, 0, 0, {{"kind", kind}, {"sprite", "1"}}, probe, nullptr);
      uint32_t sprite = 0;
      // Tries sprites 1 to 15 and stops at the first one that the engine's own set-up reads as
      // this kind. When none fits, 0 stays in the row, and entity add then asks for a sprite.
      for (uint32_t candidate = 1; candidate < 16 && sprite == 0; ++candidate) {
        world->entities.entityCount = 1;
        // The record is reset for each try, so only the sprite is set and the kind found depends
        // on it alone.
        world->entities.records[0] = EntityRecord{};
        world->entities.records[0].sprite = candidate;
        InitEntityStates(*world);
        if (world->entityStates.kind[0] == static_cast<int32_t>(probe.behaviour & 0xFF)) sprite = candidate;
      }
      rows.push_back({kind, sprite});
    }
    return rows;
  }();
  return table;
}

// The index must lie in 0..kEditCommandCount - 1; it is not checked. The reference stays good for
// the whole run, as the table is constant.
const EditCommandInfo& EditCommand(int index) { return kCommands[index].info; }
const int kEditCommandCount = static_cast<int>(std::size(kCommands));

// Makes a record by writing a tiny level source with one entity and having the level source reader
// read it, so the rules for keys and ranges live in one place. Keys from base come first and the
// given ones are laid over them in order. out is written only on success, and error may be null.
bool EntityWithKeys(const EntityRecord* base, int32_t x, int32_t y, const KeyValues& keys, EntityRecord& out,
                    std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // Without a base there are no inherited keys, so what the reader requires has to be among the
  // given ones.
  KeyValues merged = base != nullptr ? SourceKeysOf(*base) : KeyValues{};
  for (const auto& [key, value] : keys) {
    // Keys and values are checked before they go into source text: a value can never add a key or a table.
    if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos) {
      return fail(QuotedWord(key) + " is not a key");
    }
    if (key == "at" || key == "cell") return fail("the position is X Y (entity add) or entity move");
    if (value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.+-") !=
        std::string::npos) {
      return fail(key + ": " + QuotedWord(value) + " is not a value");
    }
    // Only the kind is a word and gets quotes in the source; the other keys must look like
    // numbers, which includes forms such as 0x1F.
    const bool text = key == "kind";
    if (!text && value.find_first_not_of("0123456789xXabcdefABCDEF.+-_") != std::string::npos) {
      return fail(key + " must be a number, not " + QuotedWord(value));
    }
    if (key == "behaviour") {
      // behaviour packs the kind, health, speed and range into one number, so the separate keys
      // are dropped when it is given, and the other way round below. Otherwise the source would
      // state the same thing twice.
      for (const char* k : {"kind", "health", "speed", "range"}) DropKey(merged, k);
    } else if (key == "kind") {
      // A new kind starts without the old one's health, speed and range. As keys are applied in
      // order, kind has to come before these three when they are given together.
      for (const char* k : {"behaviour", "health", "speed", "range"}) DropKey(merged, k);
    } else if (key == "health" || key == "speed" || key == "range") {
      DropKey(merged, "behaviour");
    } else if (key == "scale") {
      // scale and scale_raw describe the same value in two forms, so only the one given last is
      // kept.
      DropKey(merged, "scale_raw");
    } else if (key == "scale_raw") {
      DropKey(merged, "scale");
    }
    SetKey(merged, key, text ? "\"" + value + "\"" : value);
  }
  std::string source =
      "version = " + std::to_string(kLevelPortalsSince) + "\nstart = { cell = [1, 1] }\ngrid = \"\"\"\n";
  // An empty grid, with the start in cell (1, 1), is there only to make the source complete; the
  // caller gets nothing of it.
  for (int row = 0; row < kGridSize; ++row) source += std::string(kGridSize, '.') + "\n";
  source += "\"\"\"\n[[entity]]\nat = [" + std::to_string(x) + ", " + std::to_string(y) + "]\n";
  for (const auto& [key, value] : merged) source += key + " = " + value + "\n";
  LevelBuilder level;
  SourceLines lines;
  SourceResult read = ReadLevelSource(source, level, lines);
  if (!read.ok) {
    // The reader's message speaks of a text the user has not seen, so its line number and entity
    // prefix are cut off: "70: entity 0: health ..." becomes "health ...". The number goes only if
    // nothing but digits stands before the first colon.
    std::string why = read.error;
    const size_t colon = why.find(": ");
    if (colon != std::string::npos && why.find_first_not_of("0123456789") == colon) why = why.substr(colon + 2);
    for (const char* prefix : {"entity: ", "entity 0: "}) {
      if (why.rfind(prefix, 0) == 0) why = why.substr(std::strlen(prefix));
    }
    return fail(why);
  }
  if (level.entities.size() != 1) return fail("no entity");
  out = level.entities[0];
  return true;
}

// Runs one line: split it, find the command, check the argument count, note the line for the
// history, then call the handler. A blank line or a comment succeeds without output. Wrong usage
// and a handler's refusal give exit code 2, a failed check gives 3, and both arrive in the result
// and not as an exception.
CommandResult RunEditCommand(EditSession& session, const std::string& line) {
  CommandResult result;
  std::vector<std::string> words;
  if (!SplitCommandWords(line, words, &result.error)) {
    result.ok = false;
    result.exitCode = 2;
    return result;
  }
  if (words.empty()) return result;
  const CommandEntry* entry = nullptr;
  size_t nameWords = 0;
  for (const CommandEntry& c : kCommands) {
    const std::vector<std::string> name = NameWords(c.info.name);
    // The longest name that matches the first words wins, whatever the table's order: "lightmap
    // fill 1 2 0xFF0000" matches "lightmap" and "lightmap fill", and the second is taken.
    if (name.size() <= words.size() && std::equal(name.begin(), name.end(), words.begin()) &&
        name.size() > nameWords) {
      entry = &c;
      nameWords = name.size();
    }
  }
  if (entry == nullptr) {
    result.ok = false;
    result.exitCode = 2;
    result.error = "unknown command " + QuotedWord(words[0]);
    // A command of two words with a wrong second one: name the ones there are.
    std::vector<std::string> second;
    for (const CommandEntry& c : kCommands) {
      const std::vector<std::string> name = NameWords(c.info.name);
      if (name.size() == 2 && name[0] == words[0]) second.push_back(name[1]);
    }
    if (!second.empty()) {
      result.error = words[0] + ": " +
                     (words.size() > 1 ? "unknown " + QuotedWord(words[1]) + "; " : std::string()) + "use " +
                     words[0] + " ";
      // Joins the choices as a sentence would: add, set, move and delete become "add, set, move or
      // delete", and a single one stands alone.
      for (size_t i = 0; i < second.size(); ++i) {
        result.error += (i == 0 ? "" : i + 1 == second.size() ? " or " : ", ") + second[i];
      }
    }
    return result;
  }
  // What is left after the name's words, so a[0] is the first argument for names of one word and
  // of two.
  const Args args(words.begin() + static_cast<std::ptrdiff_t>(nameWords), words.end());
  const int n = static_cast<int>(args.size());
  // A negative maxArgs means no upper limit, so it must not take part in the comparison.
  if (n < entry->minArgs || (entry->maxArgs >= 0 && n > entry->maxArgs)) {
    result.ok = false;
    result.exitCode = 2;
    result.error = std::string(entry->info.name) + ": needs " +
                   (entry->info.arguments[0] != '\0' ? entry->info.arguments : "no arguments");
    return result;
  }
  // The line as the history shows it: the words, quoted where they need it.
  session.model.commandText.clear();
  for (const std::string& w : words)
    session.model.commandText += (session.model.commandText.empty() ? "" : " ") + QuoteArgument(w);
  try {
    entry->run(session, args, result.output);
  } catch (const Fail& f) {
    result.ok = false;
    result.exitCode = 2;
    // A refused command must not appear to have done something, so the lines it had already
    // gathered are dropped. The CheckFail branch keeps them, as they are the list of problems.
    result.output.clear();
    result.error = std::string(entry->info.name) + ": " + f.message;
  } catch (const CheckFail& f) {
    result.ok = false;
    result.exitCode = 3;
    result.error = std::string(entry->info.name) + ": " + f.message;
  }
  return result;
}

// Gives up the held files by deleting the part files. The result of remove is ignored on purpose:
// HeldPath notes an entry before its part file exists, so an entry may have none. The backup list
// goes too, since it refers to the same writes.
void DropHeldWrites(EditSession& session) {
  for (const auto& [part, path] : session.heldWrites) std::remove(part.c_str());
  session.heldWrites.clear();
  session.heldBackups.clear();
}

// Runs a script line by line and stops at the first failure. Files the commands write are held as
// part files and renamed to their real names only after the last line has succeeded, so a script
// that fails on the way leaves the existing files alone. Returns 0, the failed command's exit
// code, or 2 when a file cannot be read or written.
int RunEditBatch(EditSession& session, const std::string& scriptPath, std::FILE* out, std::FILE* err) {
  std::string script, why;
  if (!ReadWholeFile(scriptPath, script, &why)) {
    std::fprintf(err, "%s: cannot read the script: %s\n", scriptPath.c_str(), why.c_str());
    return 2;
  }
  session.holdWrites = true;
  int number = 0;
  for (size_t at = 0; at < script.size();) {
    // The last line may lack its newline: find then gives npos, and min turns it into the script's
    // size. Setting at to end + 1 ends the loop in that case.
    const size_t end = std::min(script.find('\n', at), script.size());
    const std::string line = script.substr(at, end - at);
    at = end + 1;
    // Blank lines and comments are counted as well, so the number in a message matches the one an
    // editor shows.
    ++number;
    CommandResult r = RunEditCommand(session, line);
    // Output is printed before the result is looked at, so that a failed check still shows its
    // problems.
    std::fputs(r.output.c_str(), out);
    if (!r.ok) {
      std::fprintf(err, "%s:%d: %s\n", scriptPath.c_str(), number, r.error.c_str());
      DropHeldWrites(session);
      return r.exitCode;
    }
  }
  for (const auto& [part, path] : session.heldWrites) {
    if (std::find(session.heldBackups.begin(), session.heldBackups.end(), path) != session.heldBackups.end()) {
      std::error_code none;
      std::string old;
      // Only files written by save get a backup. It is made here, just before the rename, while
      // the old contents are still under the real name; a file that did not exist before has
      // nothing to keep.
      if (std::filesystem::is_regular_file(path, none) && ReadWholeFile(path, old, nullptr) &&
          !platform::WriteFileReplacing(BackupPathOf(path).c_str(), old.data(), old.size())) {
        std::fprintf(err, "%s: cannot write %s\n", scriptPath.c_str(), BackupPathOf(path).c_str());
        DropHeldWrites(session);
        return 2;
      }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
      std::fprintf(err, "%s: cannot write %s: %s\n", scriptPath.c_str(), path.c_str(), std::strerror(errno));
      DropHeldWrites(session);
      return 2;
    }
  }
  // The part files now have their real names, so the lists are just emptied; DropHeldWrites would
  // try to delete them.
  session.heldWrites.clear();
  session.heldBackups.clear();
  return 0;
}

// Names for the codes 0..kMaxCellCode, with row i describing code i, which CellCodeNameOf relies
// on when it uses the code as an index.
const std::vector<CellCodeName>& CellCodeNames() {
  static const std::vector<CellCodeName> table = [] {
    std::vector<CellCodeName> rows;
    // The codes with a meaning of their own (world/world.h); the rest are walls named by their texture slot.
    static const std::string kWalls[16] = {"",       "wall",   "wall2",  "wall3", "wall4",  "wall5",
                                           "wall6",  "wall7",  "wall8",  "wall9", "wall10", "wall11",
                                           "wall12", "wall13", "wall14", "wall15"};
    for (uint8_t code = 0; code <= kMaxCellCode; ++code) {
      // The rows keep bare pointers, so the strings they point to must outlive this function;
      // kWalls is static for that reason.
      const char* name = kWalls[code].c_str();
      switch (code) {
        case kCellEmpty: name = "empty"; break;
        case kCellClosedDoor: name = "door"; break;
        case kCellOpenDoor: name = "open-door"; break;
        case kCellSeeThrough: name = "pane"; break;
        case kCellPortal: name = "portal"; break;
        default: break;
      }
      rows.push_back({code, name});
    }
    return rows;
  }();
  return table;
}

const char* CellCodeNameOf(uint8_t code) {
  // A code beyond the table gives an empty string and not null, so the result can be used as text
  // without a test.
  return code < CellCodeNames().size() ? CellCodeNames()[code].name : "";
}

// Tries the names first, then a single grid character, then a number. code is written only on
// success, and error may be null.
bool CellCodeOfWord(const std::string& t, uint8_t* code, std::string* error) {
  for (const CellCodeName& n : CellCodeNames()) {
    if (t == n.name) {
      *code = n.code;
      return true;
    }
  }
  // A digit is left to the number test below, so "7" means code 7 and is not looked up among the
  // grid's characters.
  if (t.size() == 1 && (t[0] < '0' || t[0] > '9')) {
    for (uint8_t c = 0; c <= kMaxCellCode; ++c) {
      if (level_source::kCellChars[c] == t[0]) {
        *code = c;
        return true;
      }
    }
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(t.c_str(), &end, 10);
  // The empty word has to be refused by itself, because strtol reads it as 0 without an error and
  // stops at its end.
  if (t.empty() || *end != '\0' || errno != 0 || value < 0 || value > kMaxCellCode) {
    const std::string names = " (or a name: empty, wall, wall2..wall15, door, open-door, pane, portal)";
    if (error != nullptr) {
      *error = t.size() == 1
                   ? "CODE " + QuotedWord(t) + " is neither a cell code 0..15 nor a grid character" + names
                   : "CODE must be a whole number 0..15, not " + QuotedWord(t) + names;
    }
    return false;
  }
  *code = static_cast<uint8_t>(value);
  return true;
}

// One row for each number an entity form can edit: its key, lowest and highest value, and a hint.
// The sprite's bounds come from the level rules and the others from the source reader's limit for
// one byte, so a form built from this table follows the same limits.
const std::vector<EntityFieldInfo>& EntityFieldTable() {
  static const std::vector<EntityFieldInfo> table = {
      {"sprite", static_cast<int32_t>(RowOf(LevelRule::kEntitySprite).low),
       static_cast<int32_t>(RowOf(LevelRule::kEntitySprite).high), "the sprite's atlas slot"},
      {"health", 0, level_source::kEntityByteMax, "hit points (0: the kind's own)"},
      {"speed", 0, level_source::kEntityByteMax, "world units a tick (0: the kind's own)"},
      {"range", 0, level_source::kEntityByteMax, "wake distance (0: the kind's own)"},
  };
  return table;
}

// Unpacks behaviour, one byte per value from the lowest up: kind, health, speed, range. 0x28031E02
// gives kind number 2, health 0x1E = 30, speed 3 and range 0x28 = 40.
EntityFields EntityFieldsOf(const EntityRecord& e) {
  EntityFields f;
  f.sprite = static_cast<int32_t>(e.sprite);
  f.behaviour = e.behaviour;
  const uint32_t kind = e.behaviour & 0xFF;
  // 0 as a whole means that the kind follows from the sprite, so it is tested before the low byte
  // is used as a kind number.
  if (e.behaviour == 0) {
    f.kind = "auto";
  } else if (kind < static_cast<uint32_t>(level_source::kKindCount)) {
    f.kind = level_source::kKindNames[kind];
    f.health = static_cast<int32_t>((e.behaviour >> 8) & 0xFF);
    f.speed = static_cast<int32_t>((e.behaviour >> 16) & 0xFF);
    f.range = static_cast<int32_t>((e.behaviour >> 24) & 0xFF);
  } else {
    // A kind number without a name cannot be shown as separate fields; the raw number in
    // f.behaviour is what EntitySetLine then writes.
    f.kind = "behaviour";
  }
  return f;
}

// The reverse of EntityFieldsOf: a command line that sets the entity to these fields. Sprite 2,
// kind enemy, health 30, speed 3 and range 40 for entity 5 give "entity set 5 kind=enemy sprite=2
// health=30 speed=3 range=40".
std::string EntitySetLine(int32_t index, const EntityFields& f) {
  std::string line = "entity set " + std::to_string(index);
  if (f.kind == "behaviour") {
    char word[16];
    // Ten characters and the terminator, such as 0x000000FF, fit in the 16 bytes.
    std::snprintf(word, sizeof word, "0x%08X", f.behaviour);
    return line + " sprite=" + std::to_string(f.sprite) + " behaviour=" + word;
  }
  // kind is written before health, speed and range because EntityWithKeys drops these three when
  // it meets a kind.
  line += " kind=" + f.kind + " sprite=" + std::to_string(f.sprite);
  if (f.kind != "auto") {
    line += " health=" + std::to_string(f.health) + " speed=" + std::to_string(f.speed) +
            " range=" + std::to_string(f.range);
  }
  return line;
}
