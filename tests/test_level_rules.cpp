// The rule table: every row's message names only fields the formatter fills, and the documents' list of rules
// is the table's.
#include <gtest/gtest.h>

#include <string>

#include "dist/level_rules_doc.h"
#include "program_runner.h"
#include "world/level_rules.h"

// A message with a misspelt field would print the field's braces: no row may, for any of its messages, with
// a fault or as the documents describe it.
TEST(LevelRules, EveryMessageFieldIsFilledIn) {
  for (const LevelRuleRow& row : kLevelRuleRows) {
    LevelLoadError fault;
    fault.rule = row.rule;
    fault.lightingRule = row.lightingRule;
    fault.scriptRule = row.scriptRule;
    fault.nameFault = FileNameFault::kBadEnding;
    fault.index = 3;
    fault.value = 7;
    for (int64_t detail : {int64_t{0}, int64_t{kOpSoundCue}}) {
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
