// Reading the readable level source (TOML through toml++) into a level: every value is checked for its field's
// range here, so the loader's own checks that follow only see values the source could mean; every fault is
// reported with its source line.
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "render/font.h"
#include "tools/common/level_source.h"
#include "tools/common/level_source_names.h"
#include "tools/common/toml_guarded.h"

using namespace level_source;

namespace {

// ---- A fault with its line ----

struct Fault {
  // Counted from 1. ReadLevelSource puts "LINE: " before the message only when this is above 0.
  int line;
  std::string message;
};

// Unwinds to the catch in ReadLevelSource, so the first fault ends the whole read. Because it does
// not return, functions with a result can end on it without a return statement.
[[noreturn]] void Throw(int line, const std::string& message) { throw Fault{line, message}; }

// toml++ counts lines from 1, and for "key = value" the node is the value, so the line is the one
// the value starts on.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// A TOML syntax error in this tool's words: "Error while parsing array: encountered end-of-file" becomes
// "TOML syntax error in an array: the file ends first".
std::string SyntaxErrorText(std::string_view description) {
  std::string text(description);
  std::string where;
  constexpr std::string_view kPrefix = "Error while parsing ";
  // rfind with start 0 can match only at the very beginning, so this is a "starts with" test that
  // does not scan the rest of the text.
  if (text.rfind(kPrefix, 0) == 0) {
    // The search starts behind the prefix, so what lies between the prefix and the first ": " is
    // the construct being parsed. With no colon the description is kept whole and no place is
    // named.
    size_t colon = text.find(": ", kPrefix.size());
    if (colon != std::string::npos) {
      where = text.substr(kPrefix.size(), colon - kPrefix.size());
      text = text.substr(colon + 2);
    }
  }
  // Compared after the prefix is cut off, so the phrase is recognised with or without a named
  // construct in front of it.
  if (text == "encountered end-of-file") text = "the file ends first";
  // The reader quotes what it saw, a line end or a tab included: written as escapes, the message stays one line.
  std::string shown;
  for (char c : text) AppendEscapingControls(shown, c);
  text = shown;
  std::string out = "TOML syntax error";
  if (!where.empty()) {
    // The article follows the first letter: "array" gives "in an array", "string" gives "in a
    // string". where[0] exists because an empty name was ruled out above.
    const bool vowel = std::string_view("aeiou").find(where[0]) != std::string_view::npos;
    out += std::string(vowel ? " in an " : " in a ") + where;
  }
  return out + ": " + text;
}

// ---- Reading values ----

class Table {
 public:
  // Keeps a reference to the table and copies only the name, so the parsed TOML tree must outlive
  // each Table made from it. ReadLevelSource holds the root for the length of its try block.
  Table(const toml::table& table, std::string name) : table_(table), name_(std::move(name)) {}

  int line() const { return LineOf(table_); }
  const toml::table& raw() const { return table_; }

  // Rejects keys the section does not have, so a misspelt key is not silently ignored.
  void AllowOnly(std::initializer_list<const char*> keys) const {
    // toml++ keeps a table sorted by key, so with several unknown keys the one reported is first
    // by name, not first in the source. The line is that of the key's value.
    for (const auto& [key, value] : table_) {
      bool known = false;
      for (const char* k : keys) known = known || key.str() == k;
      if (!known) Throw(LineOf(value), name_ + ": unknown key \"" + std::string(key.str()) + "\"");
    }
  }

  // Returns null for an absent key. The readers below build on that to tell "not written", which
  // may have a fallback, from "written with the wrong type", which is a fault.
  const toml::node* Find(const char* key) const { return table_.get(key); }

  // A key without a fallback is required. The range includes both ends, and the fault is put on
  // the value's own line, or on the section's line when the key is absent.
  int64_t Int(const char* key, int64_t low, int64_t high, std::optional<int64_t> fallback = std::nullopt) const {
    const toml::node* node = Find(key);
    if (node == nullptr) {
      // The fallback is returned without a range check, so callers must pass one that is valid for
      // the field.
      if (fallback) return *fallback;
      Throw(line(), name_ + ": \"" + key + "\" is missing");
    }
    // Only an integer node is read as one: toml++ converts a float beyond int64_t's range with a cast whose
    // result is undefined before it checks the value.
    const auto value = node->is_integer() ? node->value<int64_t>() : std::nullopt;
    if (!value) Throw(LineOf(*node), name_ + ": \"" + key + "\" must be a whole number");
    if (*value < low || *value > high) {
      Throw(LineOf(*node), name_ + ": \"" + key + "\" is " + std::to_string(*value) + ", not in " +
                               std::to_string(low) + ".." + std::to_string(high));
    }
    return *value;
  }

  // A whole number within the limits of the engine's rule row.
  int64_t Int(const char* key, const LevelRuleRow& row, std::optional<int64_t> fallback = std::nullopt) const {
    return Int(key, row.low, row.high, fallback);
  }

  // Only TOML true and false count; a number such as 1 is refused rather than converted.
  bool Bool(const char* key, bool fallback) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return fallback;
    if (!node->is_boolean()) Throw(LineOf(*node), name_ + ": \"" + key + "\" must be true or false");
    return node->value<bool>().value();
  }

  // An absent key gives nullopt while "" gives an empty string, so a caller can treat the two
  // differently.
  std::optional<std::string> String(const char* key) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_string()) Throw(LineOf(*node), name_ + ": \"" + key + "\" must be a string");
    return node->value<std::string>();
  }

  // A pair [a, b] of whole numbers, each in low..high.
  std::optional<std::array<int64_t, 2>> Pair(const char* key, int64_t low, int64_t high) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return std::nullopt;
    const toml::array* array = node->as_array();
    // The order of the tests matters: the null test guards size(), and the size test guards the
    // two element accesses. A float such as 3.0 is refused, as in Int.
    if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() || !(*array)[1].is_integer()) {
      Throw(LineOf(*node), name_ + ": \"" + key + "\" must be a pair of whole numbers like [3, 4]");
    }
    std::array<int64_t, 2> out{(*array)[0].value<int64_t>().value(), (*array)[1].value<int64_t>().value()};
    // Both numbers share one range, so this suits pairs whose x and y have the same limits.
    for (int64_t v : out) {
      if (v < low || v > high) {
        Throw(LineOf(*node), name_ + ": \"" + key + "\" holds " + std::to_string(v) + ", not in " +
                                 std::to_string(low) + ".." + std::to_string(high));
      }
    }
    return out;
  }

  std::optional<std::array<int64_t, 2>> Pair(const char* key, const LevelRuleRow& row) const {
    return Pair(key, row.low, row.high);
  }

  // A name from the list, or a whole number in low..high.
  int32_t Named(const char* key, const NamedValue* names, size_t count, int64_t low, int64_t high,
                int32_t fallback) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return fallback;
    // Int does the range check in 64 bits; the cast then keeps the low 32 bits. With a high of
    // 0xFFFFFFFF, the value 4294967295 is accepted and becomes -1.
    if (node->is_integer()) return static_cast<int32_t>(Int(key, low, high));
    if (node->is_string()) {
      std::string s = node->value<std::string>().value();
      for (size_t i = 0; i < count; ++i) {
        if (s == names[i].name) return names[i].value;
      }
    }
    // Reached by an unknown name as well as by a value that is neither a string nor an integer;
    // both get the list of names.
    std::string list;
    for (size_t i = 0; i < count; ++i) list += std::string(i == 0 ? "" : ", ") + "\"" + names[i].name + "\"";
    Throw(LineOf(*node), name_ + ": \"" + key + "\" must be one of " + list);
  }

  // The result is named after its key alone, so a fault in a nested table reads "palette: ..."
  // without its parent. It refers to the same tree and copies no values.
  std::optional<Table> Sub(const char* key) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_table()) Throw(LineOf(*node), name_ + ": \"" + key + "\" must be a table");
    return Table(*node->as_table(), key);
  }

  // The tables of an array of tables [[key]].
  std::vector<Table> Tables(const char* key) const {
    std::vector<Table> out;
    const toml::node* node = Find(key);
    // No sections at all is not a fault: the caller's loop simply runs zero times.
    if (node == nullptr) return out;
    const toml::array* array = node->as_array();
    if (array == nullptr)
      Throw(LineOf(*node), "\"" + std::string(key) + "\" must be written as [[" + key + "]] sections");
    // Sections are numbered from 0 in source order, so messages say "entity 0" for the first one.
    // The callers add records in the same order, so this number is also the record's index in the
    // level.
    int index = 0;
    for (const toml::node& item : *array) {
      if (!item.is_table())
        Throw(LineOf(item), "\"" + std::string(key) + "\" must be written as [[" + key + "]] sections");
      out.emplace_back(*item.as_table(), std::string(key) + " " + std::to_string(index++));
    }
    return out;
  }

 private:
  // A reference, not a copy: copying a Table gives a second view of the same toml::table.
  const toml::table& table_;
  std::string name_;
};

// ---- Multi-line text blocks (grids, scripts) ----

// The lines of a multi-line string and the source line of its first one. A TOML multi-line string that
// starts with a newline after its opening quotes begins on the next line; a string on one line begins on it.
struct TextBlock {
  std::vector<std::string> rows;
  // Row i of the block stands on source line firstLine + i; the faults for grids and scripts are
  // placed by that sum.
  int firstLine = 0;
};

TextBlock ReadBlock(const toml::node& node, const std::string& what) {
  if (!node.is_string()) Throw(LineOf(node), what + " must be a multi-line string (\"\"\" ... \"\"\")");
  TextBlock block;
  const bool spansLines = node.source().end.line > node.source().begin.line;
  block.firstLine = LineOf(node) + (spansLines ? 1 : 0);
  // getline adds no empty row for a final line end, so "a\nb\n" gives two rows. That lets the
  // closing quotes stand on a line of their own without adding a row to a grid. An empty string
  // gives no rows.
  std::istringstream in(node.value<std::string>().value());
  std::string row;
  while (std::getline(in, row)) block.rows.push_back(row);
  return block;
}

// Refuses a NUL byte inside a text that the level stores NUL-ended, where it would silently end the text.
void RefuseNul(const std::string& text, int line, const std::string& what) {
  // The std::string holds its full length, so find sees a NUL that functions on C strings would
  // take for the end. The position in the message counts from 0.
  size_t at = text.find('\0');
  if (at != std::string::npos) {
    Throw(line, what + ": holds a NUL character (\\u0000) at character " + std::to_string(at) +
                    "; the stored text would end there");
  }
}

// Converts UTF-8 to Windows-1251; the line is the source line for a fault.
std::string ToCp1251(const std::string& utf8, int line, const std::string& what) {
  // Must come before the conversion: a NUL is a valid one-byte character there and would be passed
  // on.
  RefuseNul(utf8, line, what);
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(utf8[at]); };
    uint8_t lead = byte(i);
    char32_t c = 0;
    // The number of bytes that follow the lead byte, read from its top bits. -1 marks a byte that
    // cannot start a character: a stray continuation byte 0x80..0xBF, or 0xF8 and above.
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // The last byte of the sequence must lie inside the text: a two-byte lead at the very end has
    // i + 1 equal to the size and is refused before the absent byte is read. A one-byte character
    // always passes.
    if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size() + (extra == 0 ? 1 : 0)) {
      Throw(line, what + ": not valid UTF-8");
    }
    // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes, each of
    // which then adds 6 bits. Bytes D0 96: 0xD0 & 0x1F is 0x10, shifted left by 6 is 0x400, and
    // with 0x16 from the second byte the result is U+0416.
    c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (byte(i + static_cast<size_t>(k)) & 0x3Fu);
    i += static_cast<size_t>(extra) + 1;
    // A negative result means the code page lacks the character. It is a fault instead of a
    // replacement, so no text is changed without notice.
    int32_t b = text1251::ByteOfCodePoint(c);
    if (b < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      Throw(line, what + ": the character " + code + " has no Windows-1251 byte");
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

// ---- Sections ----

void ReadGrid(const Table& top, LevelBuilder& level, SourceLines& lines) {
  const toml::node* node = top.Find("grid");
  if (node == nullptr) Throw(top.line(), "\"grid\" is missing: 32 rows of 32 cell characters");
  TextBlock block = ReadBlock(*node, "grid");
  // LineOfLoadError adds a cell's row to this line, so it must be the line of row 0, not of the
  // key.
  lines.grid = block.firstLine;
  // Starts with the built-in characters; the "legend" table then adds to them or gives one a new
  // code. Several characters may stand for the same code, and a built-in one that is not redefined
  // keeps its meaning.
  std::map<char, uint8_t> legend;
  for (int code = 0; code < 16; ++code) legend[kCellChars[code]] = static_cast<uint8_t>(code);
  if (auto extra = top.Sub("legend")) {
    for (const auto& [key, value] : extra->raw()) {
      // size() counts UTF-8 bytes, so a letter outside ASCII, two bytes or more, is refused here
      // as well. The grid is read byte by byte and could not match it.
      if (key.str().size() != 1)
        Throw(LineOf(value), "legend: \"" + std::string(key.str()) + "\" is not one character");
      const auto code = value.is_integer() ? value.value<int64_t>() : std::nullopt;
      if (!code || *code < 0 || *code > 15) {
        Throw(LineOf(value), "legend: \"" + std::string(key.str()) + "\" must name a cell code 0..15");
      }
      legend[key.str()[0]] = static_cast<uint8_t>(*code);
    }
  }
  if (block.rows.size() != 32) {
    Throw(LineOf(*node), "grid: " + std::to_string(block.rows.size()) + " rows, a level has 32");
  }
  for (int y = 0; y < 32; ++y) {
    const std::string& row = block.rows[static_cast<size_t>(y)];
    // Counted in bytes and without trimming, so a trailing space makes a row of 33 and is refused.
    if (row.size() != 32) {
      Throw(block.firstLine + y,
            "grid row " + std::to_string(y) + ": " + std::to_string(row.size()) + " characters, a row has 32");
    }
    for (int x = 0; x < 32; ++x) {
      auto it = legend.find(row[static_cast<size_t>(x)]);
      if (it == legend.end()) {
        Throw(block.firstLine + y, std::string("grid row ") + std::to_string(y) + ": '" +
                                       row[static_cast<size_t>(x)] +
                                       "' is not a cell character (see the legend in docs/level-format.md)");
      }
      level.Cell(x, y) = it->second;
    }
  }
}

void ReadEntities(const Table& top, LevelBuilder& level, SourceLines& lines) {
  for (const Table& t : top.Tables("entity")) {
    t.AllowOnly({"at", "cell", "sprite", "scale", "scale_raw", "kind", "health", "speed", "range", "behaviour"});
    // One line is added for each section and one record at the end of the loop, so
    // lines.entities[i] belongs to level.entities[i]. LineOfLoadError and the limit check below
    // depend on that.
    lines.entities.push_back(t.line());
    EntityRecord e;
    auto at = t.Pair("at", RowOf(LevelRule::kEntityX));
    auto cell = t.Pair("cell", 0, kGridSize - 1);
    // Equal means both were given or neither was; each case is refused, so exactly one of the two
    // can be dereferenced below.
    if (at.has_value() == cell.has_value())
      Throw(t.line(), "entity: give either \"at\" (world units) or \"cell\"");
    // A cell is turned into world units at its centre: cell 3 becomes 3 * kCellSize + kCellSize /
    // 2. Positions stay in world units here; ReadLevelSource shifts them at the end for version 1.
    e.x = static_cast<int32_t>(at ? (*at)[0] : (*cell)[0] * kCellSize + kCellSize / 2);
    e.y = static_cast<int32_t>(at ? (*at)[1] : (*cell)[1] * kCellSize + kCellSize / 2);
    e.sprite = static_cast<uint32_t>(t.Int("sprite", RowOf(LevelRule::kEntitySprite)));
    if (t.Find("scale") != nullptr && t.Find("scale_raw") != nullptr)
      Throw(t.line(), "entity: give \"scale\" or \"scale_raw\", not both");
    if (const toml::node* s = t.Find("scale")) {
      auto value = s->value<double>();
      // TOML allows inf and nan. A nan makes both comparisons of the range test below false, so it
      // would pass as a valid scale without this check.
      if (value && !std::isfinite(*value)) Throw(LineOf(*s), "entity: \"scale\" is not a finite number");
      if (!value || *value < 0.0 || *value * 65536.0 > kMaxEntityScale)
        Throw(LineOf(*s), "entity: \"scale\" must be a number in 0..16");
      // 16.16 fixed point, rounded to the nearest step by adding one half: 1.5 becomes 98304. The
      // range test has already limited the product, so the cast cannot overflow.
      e.scale = static_cast<int32_t>(*value * 65536.0 + 0.5);
      if (e.scale == 65536) e.scale = 0;  // 1.0 is stored as 0
    } else {
      // With neither key written the scale is 0, the same stored value as for 1.0.
      e.scale = static_cast<int32_t>(t.Int("scale_raw", RowOf(LevelRule::kEntityScale), 0));
    }
    e.distanceSq = 0;
    // The behaviour word is given either whole or as kind, health, speed and range. Mixing the two
    // is refused, since one of them would have to be ignored.
    if (t.Find("behaviour") != nullptr) {
      for (const char* key : {"kind", "health", "speed", "range"}) {
        if (t.Find(key) != nullptr)
          Throw(t.line(), std::string("entity: \"behaviour\" is the whole word; leave out \"") + key + "\"");
      }
      e.behaviour = static_cast<uint32_t>(t.Int("behaviour", 0, 0xFFFFFFFF));
    } else {
      std::string kind = t.String("kind").value_or("auto");
      // Stays -1 for an unknown name and also for "auto", which is not in kKindNames. That is why
      // "auto" is tested before the check for a negative value.
      int32_t kindValue = -1;
      for (int i = 0; i < kKindCount; ++i) {
        if (kind == kKindNames[i]) kindValue = i;
      }
      uint32_t health = static_cast<uint32_t>(t.Int("health", 0, kEntityByteMax, 0));
      uint32_t speed = static_cast<uint32_t>(t.Int("speed", 0, kEntityByteMax, 0));
      uint32_t range = static_cast<uint32_t>(t.Int("range", 0, kEntityByteMax, 0));
      if (kind == "auto") {
        if (health != 0 || speed != 0 || range != 0) {
          Throw(t.line(),
                "entity: \"health\", \"speed\" and \"range\" need a \"kind\" (\"auto\" takes everything from the "
                "sprite)");
        }
        e.behaviour = 0;
      } else if (kindValue < 0) {
        Throw(t.line(),
              "entity: kind \"" + kind + "\" is not auto, inert, enemy, health, ammo, key, switch or barrel");
      } else {
        // One byte per field, kind lowest. An enemy (1) with health 100, speed 4 and range 8 gives
        // 0x08046401. The 0..255 limits above keep a field from spilling into the next.
        e.behaviour = static_cast<uint32_t>(kindValue) | (health << 8) | (speed << 16) | (range << 24);
        // A zero word means "take the kind from the sprite", which is inert for every sprite but these.
        if (e.behaviour == 0 && (e.sprite == 11 || e.sprite >= 13)) {
          Throw(t.line(), "entity: sprite " + std::to_string(e.sprite) +
                              " with kind \"inert\" needs a non-zero health, speed or range byte (a zero "
                              "behaviour word takes the kind from the sprite)");
        }
      }
    }
    level.entities.push_back(e);
  }
  // Checked once after the loop. More than kMaxEntities records means that index kMaxEntities
  // exists, and it is the first entity that does not fit, so the fault points at it.
  if (level.entities.size() > kMaxEntities) {
    Throw(lines.entities[kMaxEntities], "entity " + std::to_string(kMaxEntities) + ": a level holds at most " +
                                            std::to_string(kMaxEntities) + " entities");
  }
}

void ReadPortals(const Table& top, LevelBuilder& level, SourceLines& lines) {
  for (const Table& t : top.Tables("portal")) {
    t.AllowOnly({"cell", "to", "arrive", "angle", "fade"});
    lines.portals.push_back(t.line());
    PortalRecord p;
    // The rule row for x serves both numbers of the cell; the same holds for "arrive" below. The
    // range check comes before the casts to narrower fields, which would otherwise cut the value.
    auto cell = t.Pair("cell", RowOf(LevelRule::kPortalCellX));
    if (!cell) Throw(t.line(), "portal: \"cell\" is missing");
    p.cellX = static_cast<uint8_t>((*cell)[0]);
    p.cellY = static_cast<uint8_t>((*cell)[1]);
    // An absent and an empty name are treated alike. From here on "to" is known to be in the
    // table, so the Find in the next check cannot return null.
    std::string to = t.String("to").value_or("");
    if (to.empty()) Throw(t.line(), "portal: \"to\" (the destination file name) is missing");
    RefuseNul(to, LineOf(*t.Find("to")), "portal: \"to\"");
    // The rule row's upper limit is the longest name that may be stored, so the length is checked
    // before SetFileName copies it into the record.
    if (to.size() > static_cast<size_t>(RowOf(LevelRule::kPortalFileName).high)) {
      Throw(t.line(), "portal: \"to\" has " + std::to_string(to.size()) + " characters, at most " +
                          std::to_string(RowOf(LevelRule::kPortalFileName).high) + " fit");
    }
    SetFileName(p, to);
    auto arrive = t.Pair("arrive", RowOf(LevelRule::kPortalDestX));
    if (!arrive) Throw(t.line(), "portal: \"arrive\" (the destination cell) is missing");
    p.destX = static_cast<uint16_t>((*arrive)[0]);
    p.destY = static_cast<uint16_t>((*arrive)[1]);
    p.destAngle = static_cast<uint16_t>(t.Int("angle", RowOf(LevelRule::kPortalDestAngle), 0));
    p.fade = t.Bool("fade", false) ? 1 : 0;
    p.unused = 0;
    level.portals.push_back(p);
  }
  if (level.portals.size() > kMaxPortals) {
    Throw(lines.portals[kMaxPortals], "portal " + std::to_string(kMaxPortals) + ": a level holds at most " +
                                          std::to_string(kMaxPortals) + " portals");
  }
}

// One script line: TIME KEYWORD ARGS...
ScriptEvent ParseEvent(const std::string& row, int line) {
  std::istringstream words(row);
  std::string timeWord, keyword;
  words >> timeWord >> keyword;
  char* end = nullptr;
  // Base 10 only: "0x10" stops at the x and is refused. strtoul wraps "-5" to a huge number, which
  // the upper limit catches. An empty word leaves end on the NUL, so it needs its own test.
  unsigned long time = std::strtoul(timeWord.c_str(), &end, 10);
  if (timeWord.empty() || *end != '\0' || time > 65535)
    Throw(line, "script: \"" + timeWord + "\" is not a time in ticks 0..65535");
  int opcode = -1;
  // kLastOpcode is itself an opcode, hence the <=. The names are compared in their keyword form,
  // with '-' for ' ', as OpcodeKeyword makes them.
  for (int op = 0; op <= kLastOpcode; ++op) {
    if (keyword == OpcodeKeyword(op)) opcode = op;
  }
  if (opcode < 0) {
    std::string list;
    for (int op = 0; op <= kLastOpcode; ++op) list += (op == 0 ? "" : ", ") + OpcodeKeyword(op);
    Throw(line, "script: \"" + keyword + "\" is not one of " + list);
  }
  std::vector<std::string> args;
  std::string w;
  while (words >> w) args.push_back(w);

  ScriptEvent e;
  e.time = static_cast<uint16_t>(time);
  e.opcode = static_cast<uint8_t>(opcode);
  // Base 0 takes decimal, 0x hexadecimal and, with a leading 0, octal: 010 is 8. A minus sign is
  // tested for because strtoull would wrap it to a positive value; a number too large for it is
  // returned as its maximum and fails the 32-bit limit.
  const auto number = [&](size_t i) -> uint32_t {
    char* stop = nullptr;
    unsigned long long v = std::strtoull(args[i].c_str(), &stop, 0);
    if (args[i].empty() || *stop != '\0' || args[i][0] == '-' || v > 0xFFFFFFFFull) {
      Throw(line, "script: \"" + args[i] + "\" is not a whole number");
    }
    return static_cast<uint32_t>(v);
  };
  // Indexed by opcode, as is kArgHelp: a new opcode needs an entry in both, at the same place.
  static constexpr int kArgCount[] = {0, 1, 3, 2, 2, 0, 1, 2, 1};
  static constexpr const char* kArgHelp[] = {
      "", "TICKS", "X Y TICKS", "ANGLE TICKS", "TEXT TICKS", "", "TEXT [loop] or stop", "LEVEL TICKS", "PORTAL"};
  size_t wanted = static_cast<size_t>(kArgCount[opcode]);
  // The sound cue is the one opcode with more than one form. "stop" returns at once with its own
  // marker in paramA. "3 loop" sets the flag and drops the word, so the count below sees a single
  // argument.
  if (opcode == kOpSoundCue) {
    if (args.size() == 1 && args[0] == "stop") {
      e.paramA = kSoundCueStop;
      return e;
    }
    if (args.size() == 2 && args[1] == "loop") {
      e.flag = 1;
      args.pop_back();
    }
  }
  if (args.size() != wanted) {
    Throw(line, "script: " + keyword + " takes " +
                    (wanted == 0 ? std::string("nothing") : std::string(kArgHelp[opcode])));
  }
  // The count has been checked, so each index is inside args. Parameters the opcode does not take
  // keep the defaults of ScriptEvent.
  if (wanted > 0) e.paramA = number(0);
  if (wanted > 1) e.paramB = number(1);
  if (wanted > 2) e.paramC = number(2);
  return e;
}

// Fills the script flags, texts and events. Without a [cutscene] section they stay as the fresh
// LevelBuilder has them. Only this reader adds warnings, for characters the font cannot draw.
void ReadCutscene(const Table& top, LevelBuilder& level, SourceLines& lines, std::vector<std::string>& warnings) {
  auto section = top.Sub("cutscene");
  if (!section) return;
  section->AllowOnly({"autostart", "texts", "script"});
  lines.cutscene = section->line();
  level.scriptFlags = section->Bool("autostart", false) ? 1 : 0;
  if (const toml::node* texts = section->Find("texts")) {
    const toml::array* array = texts->as_array();
    if (array == nullptr) Throw(LineOf(*texts), "cutscene: \"texts\" must be a list of strings");
    int index = 0;
    for (const toml::node& item : *array) {
      if (!item.is_string()) Throw(LineOf(item), "cutscene: text " + std::to_string(index) + " must be a string");
      std::string bytes =
          ToCp1251(item.value<std::string>().value(), LineOf(item), "text " + std::to_string(index));
      // Measured after the conversion, where each character is one byte: 95 Cyrillic letters fit,
      // though they take 190 bytes in the source. The 96th byte of the entry is for the closing
      // NUL.
      if (bytes.size() > 95) {
        Throw(LineOf(item),
              "text " + std::to_string(index) + ": " + std::to_string(bytes.size()) + " bytes, at most 95 fit");
      }
      lines.texts.push_back(LineOf(item));
      for (char c : bytes) {
        // A warning and not a fault, as the level still builds. The break below limits it to one
        // per text, for the first such character.
        if (ShowsFallbackGlyph(static_cast<uint8_t>(c))) {
          const char one[2] = {c, '\0'};
          warnings.push_back(std::to_string(LineOf(item)) + ": text " + std::to_string(index) + ": '" +
                             ToUtf8(one) + "' has no glyph in the game's font and is drawn as '?'");
          break;
        }
      }
      // Zero-filled first, so bytes that SetText leaves alone are 0.
      std::array<char, 96> entry{};
      SetText(entry, bytes);
      level.texts.push_back(entry);
      ++index;
    }
    if (level.texts.size() > kMaxTexts) Throw(lines.texts[kMaxTexts], "a level holds at most 32 texts");
  }
  if (const toml::node* script = section->Find("script")) {
    TextBlock block = ReadBlock(*script, "cutscene script");
    lines.script = block.firstLine;
    for (size_t i = 0; i < block.rows.size(); ++i) {
      std::string row = block.rows[i];
      // Everything from the first '#' on is a comment. Script lines have no quoting, so a '#'
      // cannot be part of an argument.
      size_t hash = row.find('#');
      if (hash != std::string::npos) row.resize(hash);
      // Blank and comment-only rows give no event but still count in i, so the lines of later
      // events stay right. lines.events gets an entry only together with an event, which keeps the
      // two lists in step.
      if (row.find_first_not_of(" \t") == std::string::npos) continue;
      int line = block.firstLine + static_cast<int>(i);
      level.events.push_back(ParseEvent(row, line));
      lines.events.push_back(line);
    }
    if (level.events.size() > kMaxScriptEvents)
      Throw(lines.events[kMaxScriptEvents], "a script holds at most 128 events");
  }
}

// Takes an integer in any TOML notation, so 255 and 0x0000FF are the same colour. A string such as
// "#0000FF" is refused.
uint32_t Colour(const toml::node& node, const std::string& what) {
  const auto value = node.is_integer() ? node.value<int64_t>() : std::nullopt;
  if (!value || *value < 0 || *value > kLevelColourMask) {
    Throw(LineOf(node), what + " must be a colour 0x000000..0xFFFFFF");
  }
  return static_cast<uint32_t>(*value);
}

// Returns whether a lighting, light or lightmap section is present, even an empty one or one that
// repeats the defaults. ReadLevelSource picks the smallest level version by it.
bool ReadLighting(const Table& top, LevelBuilder& level, SourceLines& lines) {
  bool used = false;
  if (auto t = top.Sub("lighting")) {
    used = true;
    t->AllowOnly({"mode", "ambient", "flashlight", "flashlight_range", "flashlight_intensity", "flashlight_cone"});
    lines.lighting = t->line();
    LightingHeader& h = level.lighting;
    // A default-made header supplies the fallbacks, so the defaults are kept in LightingHeader
    // alone and an unwritten key gives the same value as no section.
    const LightingHeader reset;
    h.mode = t->Named("mode", kLightingModes, 3, 0, 0xFFFFFFFF, kLightingOff);
    h.ambient = static_cast<int32_t>(t->Int("ambient", RowOf(LightingRule::kAmbient), reset.ambient));
    h.flashlightOn = t->Bool("flashlight", reset.flashlightOn != 0) ? 1 : 0;
    h.flashlightRange = static_cast<int32_t>(
        t->Int("flashlight_range", RowOf(LightingRule::kFlashlightRange), reset.flashlightRange));
    h.flashlightIntensity = static_cast<int32_t>(
        t->Int("flashlight_intensity", RowOf(LightingRule::kFlashlightIntensity), reset.flashlightIntensity));
    h.flashlightCone = static_cast<int32_t>(
        t->Int("flashlight_cone", RowOf(LightingRule::kFlashlightCone), reset.flashlightCone));
  }
  for (const Table& t : top.Tables("light")) {
    used = true;
    t.AllowOnly(
        {"at", "radius", "intensity", "current", "type", "active", "line_of_sight", "flicker", "colour", "decay"});
    lines.lights.push_back(t.line());
    LightSource l;
    auto at = t.Pair("at", RowOf(LightingRule::kLightX));
    if (!at) Throw(t.line(), "light: \"at\" (world units) is missing");
    l.x = static_cast<int32_t>((*at)[0]);
    l.y = static_cast<int32_t>((*at)[1]);
    l.radius = static_cast<int32_t>(t.Int("radius", RowOf(LightingRule::kLightRadius)));
    l.baseIntensity = static_cast<int32_t>(t.Int("intensity", RowOf(LightingRule::kLightBaseIntensity)));
    // "current" is optional: without it the light starts at its base intensity, which must
    // therefore be read first.
    l.intensity = static_cast<int32_t>(t.Int("current", RowOf(LightingRule::kLightIntensity), l.baseIntensity));
    // 4 is the length of kLightTypes and must grow with it. The fallback 1 is the value named
    // "steady".
    l.type = t.Named("type", kLightTypes, 4, 0, 0xFFFFFFFF, 1);
    // A light is active unless the source says otherwise; line of sight and flicker must be asked
    // for.
    l.flags = (t.Bool("active", true) ? kLightFlagActive : 0) |
              (t.Bool("line_of_sight", false) ? kLightFlagLineOfSight : 0) |
              (t.Bool("flicker", false) ? kLightFlagFlicker : 0);
    const toml::node* colour = t.Find("colour");
    l.colour = colour != nullptr ? Colour(*colour, "light: \"colour\"") : 0xFFFFFF;
    l.decay = static_cast<int32_t>(t.Int("decay", 0, 255, 0));
    l.spare = 0;
    level.lights.push_back(l);
  }
  if (level.lights.size() > kMaxLevelLights)
    Throw(lines.lights[kMaxLevelLights], "a level holds at most " + std::to_string(kMaxLevelLights) + " lights");
  if (auto t = top.Sub("lightmap")) {
    used = true;
    t->AllowOnly({"palette", "grid", "fill"});
    // Unlike the cell legend, the palette has no built-in characters, so a lightmap grid without a
    // palette fails at its first character.
    std::map<char, uint32_t> palette;
    if (auto p = t->Sub("palette")) {
      for (const auto& [key, value] : p->raw()) {
        if (key.str().size() != 1)
          Throw(LineOf(value), "lightmap palette: \"" + std::string(key.str()) + "\" is not one character");
        palette[key.str()[0]] = Colour(value, "lightmap palette \"" + std::string(key.str()) + "\"");
      }
    }
    if (const toml::node* grid = t->Find("grid")) {
      TextBlock block = ReadBlock(*grid, "lightmap grid");
      // Stays 0 when no grid is written; LineOfLoadError tells by that whether a lightmap cell has
      // a row to point at.
      lines.lightmapGrid = block.firstLine;
      if (block.rows.size() != 32)
        Throw(block.firstLine, "lightmap grid: " + std::to_string(block.rows.size()) + " rows, a level has 32");
      for (int y = 0; y < 32; ++y) {
        const std::string& row = block.rows[static_cast<size_t>(y)];
        if (row.size() != 32)
          Throw(block.firstLine + y, "lightmap grid row " + std::to_string(y) + ": a row has 32 characters");
        for (int x = 0; x < 32; ++x) {
          auto it = palette.find(row[static_cast<size_t>(x)]);
          if (it == palette.end()) {
            Throw(block.firstLine + y, std::string("lightmap grid row ") + std::to_string(y) + ": '" +
                                           row[static_cast<size_t>(x)] + "' is not in the palette");
          }
          // Stored row by row: x 3, y 2 is index 2 * 32 + 3 = 67.
          level.lightmap[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] = it->second;
        }
      }
    }
    // Fills are applied after the grid and in source order, so a later one overwrites both the
    // grid and earlier fills. Cells that neither sets keep the LevelBuilder's value.
    for (const Table& f : t->Tables("fill")) {
      f.AllowOnly({"from", "to", "colour"});
      auto from = f.Pair("from", 0, 31);
      auto to = f.Pair("to", 0, 31);
      const toml::node* colour = f.Find("colour");
      if (!from || !to || colour == nullptr)
        Throw(f.line(), "lightmap fill: needs \"from\", \"to\" and \"colour\"");
      uint32_t c = Colour(*colour, "lightmap fill: \"colour\"");
      // The two corners may come in any order and both belong to the area: from [5, 2] to [3, 4]
      // covers x 3..5 and y 2..4, nine cells.
      for (int64_t y = std::min((*from)[1], (*to)[1]); y <= std::max((*from)[1], (*to)[1]); ++y) {
        for (int64_t x = std::min((*from)[0], (*to)[0]); x <= std::max((*from)[0], (*to)[0]); ++x) {
          level.lightmap[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] = c;
        }
      }
    }
  }
  return used;
}

}  // namespace

// Parses the text, reads the sections in turn and picks the version last, since that depends on
// what they held. On a fault ok stays false and level holds whatever was read up to then, so
// callers must test ok before using it.
SourceResult ReadLevelSource(const std::string& text, LevelBuilder& level, SourceLines& lines) {
  SourceResult result;
  // Both outputs are reset, so nothing from an earlier read can mix in; the section readers append
  // to lists and rely on finding them empty.
  level = LevelBuilder{};
  lines = SourceLines{};
  for (uint8_t& cell : level.grid) cell = 0;
  try {
    // Declared inside the try block and before the Tables that refer into it, so it outlives them.
    toml::table root = ParseToml(text);
    Table top(root, "level");
    top.AllowOnly({"version", "start", "ceiling", "floor", "grid", "legend", "entity", "portal", "cutscene",
                   "lighting", "light", "lightmap"});
    lines.header = 1;
    auto start = top.Sub("start");
    if (!start) Throw(1, "\"start\" is missing: start = { cell = [2, 2], angle = 0 }");
    start->AllowOnly({"cell", "angle"});
    lines.start = start->line();
    auto cell = start->Pair("cell", RowOf(LevelRule::kStartX));
    if (!cell) Throw(start->line(), "start: \"cell\" is missing");
    level.startX = static_cast<uint16_t>((*cell)[0]);
    level.startY = static_cast<uint16_t>((*cell)[1]);
    level.startAngle = static_cast<uint16_t>(start->Int("angle", RowOf(LevelRule::kStartAngle), 0));
    level.ceilingColour =
        top.Find("ceiling") ? Colour(*top.Find("ceiling"), "\"ceiling\"") : kDefaultCeilingColour;
    level.floorColour = top.Find("floor") ? Colour(*top.Find("floor"), "\"floor\"") : kDefaultFloorColour;

    ReadGrid(top, level, lines);
    ReadEntities(top, level, lines);
    ReadPortals(top, level, lines);
    ReadCutscene(top, level, lines, result.warnings);
    bool lit = ReadLighting(top, level, lines);

    // Judged by content: a [cutscene] section with no texts, no events and no autostart does not
    // count as scripted, whereas an empty [lighting] section does count as lit.
    const bool scripted = !level.events.empty() || !level.texts.empty() || level.scriptFlags != 0;
    int smallest = SmallestLevelVersion(lit, scripted, !level.portals.empty());
    if (const toml::node* v = top.Find("version")) {
      int64_t version = top.Int("version", kLevelFirstVersion, kLevelLastVersion);
      // The source may ask for a later version than needed but not for an earlier one, which would
      // have no room for some of the content.
      if (version < smallest) {
        Throw(LineOf(*v), "version " + std::to_string(version) + " cannot hold this level; it needs version " +
                              std::to_string(smallest) + " or later");
      }
      smallest = static_cast<int>(version);
    }
    level.version = static_cast<uint16_t>(smallest);
    if (level.version < kLevelPortalsSince) {
      // Done last, after the entity positions were range-checked in world units. The shift is made
      // on an unsigned value, as shifting a negative signed one is not defined in older C++
      // standards.
      for (EntityRecord& e : level.entities) {  // version 1 stores positions as 16.16
        e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) << kVersion1PositionShift);
        e.y = static_cast<int32_t>(static_cast<uint32_t>(e.y) << kVersion1PositionShift);
      }
    }
    // Reached only when no reader has thrown, so ok and a non-empty error exclude each other.
    // Warnings gathered before a fault stay in the result.
    result.ok = true;
  } catch (const toml::parse_error& e) {
    // Syntax errors come from toml++ with their own position and get line and column; a Fault from
    // the readers has a line only.
    result.error = std::to_string(e.source().begin.line) + ":" + std::to_string(e.source().begin.column) + ": " +
                   SyntaxErrorText(e.description());
  } catch (const Fault& f) {
    result.error = (f.line > 0 ? std::to_string(f.line) + ": " : std::string()) + f.message;
  }
  return result;
}

int LineOfLoadError(const LevelLoadError& e, const SourceLines& lines) {
  // Gives 0, "the file as a whole", for a negative index or one past the list, so an error without
  // a matching source section cannot read outside it.
  const auto at = [](const std::vector<int>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : 0;
  };
  switch (PlaceOf(e)) {
    case FaultPlace::kEntity: return at(lines.entities, e.index);
    case FaultPlace::kPortal: return at(lines.portals, e.index);
    // Cells are numbered row by row, so the division gives the row: with 32 cells to a row, index
    // 70 is in row 2, two lines below the first.
    case FaultPlace::kCell: return lines.grid + e.index / kGridSize;
    case FaultPlace::kLightmapCell:
      // A lightmap made by fills alone has no grid rows, so the [lighting] section's line is used;
      // that is 0 too if the section is absent.
      return lines.lightmapGrid != 0 ? lines.lightmapGrid + e.index / kGridSize : lines.lighting;
    case FaultPlace::kLightingHeader:
    // A lighting fault with an index belongs to that light; a negative index means the header.
    case FaultPlace::kLight: return e.index >= 0 ? at(lines.lights, e.index) : lines.lighting;
    case FaultPlace::kStart: return lines.start;
    case FaultPlace::kCutscene: return lines.cutscene;
    case FaultPlace::kText: return at(lines.texts, e.index);
    case FaultPlace::kEvent: return at(lines.events, e.index);
    case FaultPlace::kFile: return 0;
  }
  // Needed for a value outside the listed places: the switch has no default, and the function must
  // still return.
  return 0;
}
