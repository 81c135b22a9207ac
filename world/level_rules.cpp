// A fault's message, written from its rule's row: the short English reasons of refused levels, as the level
// checker prints them for designers, and the rows as the documents list them.
#include "world/level_rules.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each block's name, in LevelBlock order.
constexpr const char* kBlockNames[] = {
    "header",          "grid",        "entity block", "portal block", "script event block", "text block",
    "lighting header", "light block", "lightmap",
};
static_assert(sizeof kBlockNames / sizeof kBlockNames[0] == static_cast<size_t>(LevelBlock::kLightmap) + 1);

const char* BlockName(int64_t block) {
  constexpr int64_t kCount = static_cast<int64_t>(sizeof kBlockNames / sizeof kBlockNames[0]);
  return block >= 0 && block < kCount ? kBlockNames[block] : "file";
}

const char* OpcodeName(int64_t opcode) {
  return opcode >= 0 && opcode <= kLastOpcode ? kOpcodeNames[opcode] : "unknown";
}

struct Writer {
  char* out;
  size_t size;
  size_t used;

  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
};

// A byte of a name or text as a designer would type it: the character itself, or its hex code.
void AddByte(Writer& w, int64_t byte) {
  if (byte >= 0x21 && byte <= 0x7E) {
    w.Add("'%c'", static_cast<char>(byte));
  } else {
    w.Add("0x%02X", static_cast<unsigned>(byte & 0xFF));
  }
}

// Why a file name is refused; the row's high is the most characters the field holds, its word the ending.
void AddNameFault(Writer& w, const LevelRuleRow& row, const LevelLoadError& e) {
  switch (e.nameFault) {
    case FileNameFault::kBadByte:
      w.Add("the character ");
      AddByte(w, e.value);
      w.Add(" at offset %" PRId32 " is not allowed (only printable ASCII without", e.nameOffset);
      for (const char* excluded = kExcludedNameBytes; *excluded != '\0'; ++excluded) w.Add(" %c", *excluded);
      w.Add(")");
      break;
    case FileNameFault::kNoNul:
      w.Add("no terminating NUL within %" PRId64 " bytes (at most %" PRId64 " characters)", row.high + 1,
            row.high);
      break;
    case FileNameFault::kBadEnding:
      w.Add("must have at least %" PRId32 " characters and end in \"%s\"", kMinFileNameChars, row.word);
      break;
    case FileNameFault::kNone: w.Add("is not valid"); break;
  }
}

void AddCell(Writer& w, int64_t cell) { w.Add("(%" PRId64 ", %" PRId64 ")", cell % kGridSize, cell / kGridSize); }

void AddMagic(Writer& w, int64_t value) {
  for (int32_t b = 0; b < 4; ++b) {
    int64_t byte = (value >> (8 * b)) & 0xFF;
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      w.Add("%c", static_cast<char>(byte));
    } else {
      w.Add("\\x%02X", static_cast<unsigned>(byte));
    }
  }
}

// The values of the bits set in mask: "0, 1 or 4".
void AddBitValues(Writer& w, int64_t mask) {
  int32_t left = 0;
  for (int32_t bit = 0; bit < 63; ++bit) left += ((mask >> bit) & 1) != 0 ? 1 : 0;
  for (int32_t bit = 0; bit < 63; ++bit) {
    if (((mask >> bit) & 1) == 0) continue;
    --left;
    w.Add("%" PRId32 "%s", bit, left > 1 ? ", " : left == 1 ? " or " : "");
  }
}

int32_t TopBit(int64_t mask) {
  int32_t top = -1;
  for (int32_t bit = 0; bit < 63; ++bit) top = ((mask >> bit) & 1) != 0 ? bit : top;
  return top;
}

// The codes of the enterable cells, as AddBitValues writes them.
int64_t EnterableCodes() {
  int64_t mask = 0;
  for (int32_t code = 0; code <= kMaxCellCode; ++code) mask |= IsEnterableCode(code) ? int64_t{1} << code : 0;
  return mask;
}

// One number field, written as its format says ("" decimal, "u" unsigned 32-bit, "X2" hex, "uX8" ...).
void AddNumber(Writer& w, int64_t n, const char* format) {
  bool as32 = false;
  if (*format == 'u') {
    as32 = true;
    ++format;
  }
  if (*format == 'X') {
    const int width = std::atoi(format + 1);
    if (as32) {
      w.Add("%0*" PRIX32, width, static_cast<uint32_t>(n));
    } else {
      w.Add("%0*" PRIX64, width, static_cast<uint64_t>(n));
    }
  } else if (as32) {
    w.Add("%" PRIu32, static_cast<uint32_t>(n));
  } else {
    w.Add("%" PRId64, n);
  }
}

// The numbers a field may name; false for a name that is no number.
bool NumberOf(const LevelRuleRow& row, const LevelLoadError& e, const char* name, int64_t* n) {
  struct Named {
    const char* name;
    int64_t value;
  };
  const Named numbers[] = {
      {"i", e.index},
      {"v", e.value},
      {"d", e.detail},
      {"lo", row.low},
      {"hi", row.high},
      {"end", row.high + 1},
      {"sum", static_cast<int64_t>(static_cast<uint64_t>(e.value) + static_cast<uint64_t>(e.detail))},
      {"v0", e.value < 0 ? 0 : e.value},
  };
  for (const Named& number : numbers) {
    if (std::strcmp(number.name, name) == 0) {
      *n = number.value;
      return true;
    }
  }
  return false;
}

// What the documents write for a number of the fault (its limits are written as they are).
const char* SymbolOf(const char* name) {
  if (std::strcmp(name, "i") == 0) return "N";
  if (std::strcmp(name, "v") == 0 || std::strcmp(name, "v0") == 0) return "V";
  if (std::strcmp(name, "d") == 0) return "D";
  if (std::strcmp(name, "sum") == 0) return "V+D";
  return nullptr;
}

// One field of a message; e is null when the row is described for the documents.
void AddField(Writer& w, const LevelRuleRow& row, const LevelLoadError* e, const char* name, const char* spec) {
  const LevelLoadError none;
  const LevelLoadError& f = e != nullptr ? *e : none;
  int64_t n = 0;
  if (e == nullptr && SymbolOf(name) != nullptr) {
    w.Add("%s", SymbolOf(name));
  } else if (NumberOf(row, f, name, &n)) {
    AddNumber(w, n, spec);
  } else if (std::strcmp(name, "cell") == 0) {
    if (e == nullptr) {
      w.Add("(X, Y)");
    } else {
      AddCell(w, row.cell == FaultCell::kDetail ? f.detail : f.index);
    }
  } else if (std::strcmp(name, "op") == 0) {
    if (e == nullptr && SymbolOf(spec) != nullptr) {
      w.Add("OPCODE");
    } else if (NumberOf(row, f, spec, &n)) {
      w.Add("%s", OpcodeName(n));
    }
  } else if (std::strcmp(name, "block") == 0) {
    w.Add("%s", e != nullptr ? BlockName(f.index) : "BLOCK");
  } else if (std::strcmp(name, "magic") == 0) {
    if (e != nullptr) {
      AddMagic(w, f.value);
    } else {
      w.Add("XXXX");
    }
  } else if (std::strcmp(name, "word") == 0) {
    w.Add("%s", row.word);
  } else if (std::strcmp(name, "name") == 0) {
    if (e != nullptr) {
      AddNameFault(w, row, f);
    } else {
      w.Add("REASON");
    }
  } else if (std::strcmp(name, "pose") == 0) {
    w.Add("%s", e != nullptr && f.detail != 0 ? "requested start" : "start");
  } else if (std::strcmp(name, "light") == 0) {
    const bool header = e != nullptr ? f.index < 0 : row.place != FaultPlace::kLight;
    if (header) {
      w.Add("lighting header");
    } else if (e != nullptr) {
      w.Add("light %" PRId32, f.index);
    } else {
      w.Add("light N");
    }
  } else if (std::strcmp(name, "enterable") == 0) {
    AddBitValues(w, EnterableCodes());
  } else if (std::strcmp(name, "set") == 0) {
    AddBitValues(w, row.high);
  } else if (std::strcmp(name, "topbit") == 0) {
    w.Add("%" PRId32, TopBit(row.high));
  }
}

// Writes message with its fields filled in.
void AddMessage(Writer& w, const LevelRuleRow& row, const LevelLoadError* e, const char* message) {
  for (const char* p = message; *p != '\0'; ++p) {
    const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
    if (close == nullptr) {
      w.Add("%c", *p);
      continue;
    }
    char name[16] = {};
    char spec[16] = {};
    const char* colon = std::strchr(p, ':');
    const char* nameEnd = colon != nullptr && colon < close ? colon : close;
    std::memcpy(name, p + 1,
                static_cast<size_t>(nameEnd - p - 1) < sizeof name - 1 ? static_cast<size_t>(nameEnd - p - 1)
                                                                       : sizeof name - 1);
    if (nameEnd < close) {
      const size_t length = static_cast<size_t>(close - nameEnd - 1);
      std::memcpy(spec, nameEnd + 1, length < sizeof spec - 1 ? length : sizeof spec - 1);
    }
    AddField(w, row, e, name, spec);
    p = close;
  }
}

bool SaysOther(const LevelRuleRow& row, const LevelLoadError& e) {
  switch (row.when) {
    case RuleWhen::kNever: return false;
    case RuleWhen::kValueNegative: return e.value < 0;
    case RuleWhen::kDetailIsSoundCue: return e.detail == kOpSoundCue;
  }
  return false;
}

}  // namespace

const char* FormatLevelLoadError(const LevelLoadError& e, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return out;
  out[0] = '\0';
  Writer w{out, outSize, 0};
  const LevelRuleRow& row = RowOf(e);
  AddMessage(w, row, &e, SaysOther(row, e) ? row.otherMessage : row.message);
  return out;
}

const char* DescribeLevelRule(const LevelRuleRow& row, bool other, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return out;
  out[0] = '\0';
  Writer w{out, outSize, 0};
  AddMessage(w, row, nullptr, other ? row.otherMessage : row.message);
  return out;
}
