// The level rules as the documents list them, from the rule table.
#include "dist/level_rules_doc.h"

#include <cinttypes>
#include <cstdio>

#include "world/level_rules.h"

namespace {

// Turns the rule table into markdown text. LevelRulesMarkdown walks the rules in numeric order and
// hands each row to AddRow, which joins the place, the limits and the message into one table line.
// The wording of the limits follows the row's test, so a changed bound shows up here without an
// edit.
const char* PlaceName(FaultPlace place) {
  switch (place) {
    case FaultPlace::kFile: return "file";
    case FaultPlace::kEntity: return "entity";
    case FaultPlace::kPortal: return "portal";
    case FaultPlace::kCell: return "grid cell";
    case FaultPlace::kLightmapCell: return "lightmap cell";
    case FaultPlace::kLightingHeader: return "lighting header";
    case FaultPlace::kLight: return "light";
    case FaultPlace::kStart: return "start";
    case FaultPlace::kCutscene: return "cutscene";
    case FaultPlace::kText: return "text";
    case FaultPlace::kEvent: return "event";
  }
  return "";
}

std::string Number(int64_t n) {
  char text[32];
  // True for an unbroken run of low one bits above 0xFFFF: 16777215 prints as 0xFFFFFF, while
  // 65535 and 16777216 stay decimal.
  const bool mask = n > 0xFFFF && ((n + 1) & n) == 0;  // colours and masks in hex
  std::snprintf(text, sizeof text, mask ? "0x%" PRIX64 : "%" PRId64, n);
  return text;
}

std::string Limit(const LevelRuleRow& row) {
  switch (row.test) {
    case RuleTest::kWritten: return "";
    case RuleTest::kRange:
      return row.low == row.high ? Number(row.high) : Number(row.low) + ".." + Number(row.high);
    case RuleTest::kBelowDetail: return "below the count D";
    case RuleTest::kBits: return "no bit but " + Number(row.high);
    case RuleTest::kOneOf: {
      std::string values;
      // Here high is a set, not a bound: bit n admits the value n, so binary 1011 gives "0, 1, 3".
      for (int32_t bit = 0; bit < 63; ++bit) {
        if (((row.high >> bit) & 1) != 0) values += (values.empty() ? "" : ", ") + std::to_string(bit);
      }
      return "one of " + values;
    }
    case RuleTest::kSumAtMost: return "V+D at most " + Number(row.high);
  }
  return "";
}

void AddRow(std::string& out, const LevelRuleRow& row) {
  if (row.message[0] == '\0') return;
  char message[256];
  out += "| " + std::string(PlaceName(row.place)) + " | " + Limit(row) + " | `" +
         DescribeLevelRule(row, false, message, sizeof message) + "`";
  // The second message reuses the buffer, which works because the first is already copied into
  // out.
  if (row.when != RuleWhen::kNever)
    out += std::string(" or `") + DescribeLevelRule(row, true, message, sizeof message) + "`";
  out += " |\n";
}

}  // namespace

std::string LevelRulesMarkdown() {
  std::string out = "| Record | Limits | Message |\n|---|---|---|\n";
  for (int32_t r = 1; r < kLevelRuleCount; ++r) {
    const LevelRule rule = static_cast<LevelRule>(r);
    // The lighting and script entries stand for whole tables of their own, written out at this
    // point to keep the order.
    if (rule == LevelRule::kLighting) {
      for (int32_t g = 1; g < kLightingRuleCount; ++g) AddRow(out, RowOf(static_cast<LightingRule>(g)));
    } else if (rule == LevelRule::kScript) {
      for (int32_t s = 1; s < kScriptRuleCount; ++s) AddRow(out, RowOf(static_cast<ScriptRule>(s)));
    } else {
      AddRow(out, RowOf(rule));
    }
  }
  return out;
}
