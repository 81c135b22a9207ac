// The rule table: every row's message names only fields the formatter fills, and the documents' list of rules
// is the table's.
#include <gtest/gtest.h>

#include <string>

#include "dist/level_rules_doc.h"
#include "program_runner.h"
#include "world/level_rules.h"

// A message with a misspelt field would print the field's braces: no row may, for any of its messages, with
// a fault or as the documents describe it. Numbers at the ends of their range are written too (the sanitizer
// build holds the formatter to defined arithmetic on them).
TEST(LevelRules, EveryMessageFieldIsFilledIn) {
  const int64_t numbers[][2] = {{7, 0}, {7, kOpSoundCue}, {INT64_MAX, INT64_MAX}, {INT64_MIN, -1}};
  for (const LevelRuleRow& row : kLevelRuleRows) {
    LevelLoadError fault;
    fault.rule = row.rule;
    fault.lightingRule = row.lightingRule;
    fault.scriptRule = row.scriptRule;
    fault.nameFault = FileNameFault::kBadEnding;
    fault.index = 3;
    for (const auto& [value, detail] : numbers) {
      fault.value = value;
      fault.detail = detail;
      char text[256];
      const std::string message = FormatLevelLoadError(fault, text, sizeof text);
      EXPECT_EQ(message.find_first_of("{}"), std::string::npos) << message;
      EXPECT_FALSE(message.empty()) << static_cast<int>(row.rule);
    }
    for (bool other : {false, true}) {
      char text[256];
      const std::string described = DescribeLevelRule(row, other, text, sizeof text);
      EXPECT_EQ(described.find_first_of("{}"), std::string::npos) << described;
    }
  }
}

// Each rule speaks with its own row, and a fault's place is its row's.
TEST(LevelRules, AFaultFindsItsRow) {
  LevelLoadError fault;
  rules::Fail(&fault, LightingRule::kLightRadius, 2, 0);
  EXPECT_EQ(&RowOf(fault), &RowOf(LightingRule::kLightRadius));
  EXPECT_EQ(PlaceOf(fault), FaultPlace::kLight);
  rules::Fail(&fault, ScriptRule::kMoveTargetCell, 4, 1, 5 * kGridSize + 6);
  EXPECT_EQ(PlaceOf(fault), FaultPlace::kEvent);
  EXPECT_EQ(CellOf(fault), 5 * kGridSize + 6);
  rules::Fail(&fault, LevelRule::kGridCode, 33, 16);
  EXPECT_EQ(CellOf(fault), 33);
  char text[64];
  EXPECT_STREQ(FormatLevelLoadError(fault, text, sizeof text), "cell (1, 1): code 16 is above 15");
  EXPECT_EQ(rules::Keep(&fault, LevelRule::kGridCode, 0, kMaxCellCode), 1);
  EXPECT_EQ(rules::Keep(&fault, LevelRule::kGridCode, 0, kMaxCellCode + 1), 0);
  // An event's time and its duration, summed without overflow however large they are.
  const LevelRuleRow& span = RowOf(ScriptRule::kEventSpan);
  EXPECT_TRUE(Keeps(span, kLastSceneTick - kMaxScriptTicks, kMaxScriptTicks));
  EXPECT_FALSE(Keeps(span, kLastSceneTick - kMaxScriptTicks + 1, kMaxScriptTicks));
  EXPECT_FALSE(Keeps(span, INT64_MAX, INT64_MAX));
  EXPECT_TRUE(Keeps(span, INT64_MIN, -1));
}

// docs/level-format.md lists the rules as the table has them: to update it, paste the output of
// `build/tarsk_docgen rules-markdown` over its table.
TEST(LevelRules, TheDocumentsListTheTable) {
  const std::string page = ReadAll(std::string(TARSK_SOURCE_DIR) + "/docs/level-format.md");
  const std::string header = "| Record | Limits | Message |\n";
  const size_t start = page.find(header);
  ASSERT_NE(start, std::string::npos) << "docs/level-format.md has no list of rules";
  size_t end = page.find("\n\n", start);
  if (end == std::string::npos) end = page.size() - 1;
  EXPECT_EQ(page.substr(start, end + 1 - start), LevelRulesMarkdown());
}
