// The fault record's helpers.
#include "world/level_fault.h"

namespace rules {

int32_t Fail(LevelLoadError* fault, LevelRule rule, int32_t index, int64_t value, int64_t detail) {
  if (fault != nullptr) {
    *fault = LevelLoadError{};
    fault->rule = rule;
    fault->index = index;
    fault->value = value;
    fault->detail = detail;
  }
  return 0;
}

int32_t Fail(LevelLoadError* fault, ScriptRule rule, int32_t index, int64_t value, int64_t detail) {
  // The general Fail resets the whole record, so scriptRule has to be stored after it; stored
  // before, it would be put back to kNone.
  Fail(fault, LevelRule::kScript, index, value, detail);
  if (fault != nullptr) fault->scriptRule = rule;
  return 0;
}

int32_t Fail(LevelLoadError* fault, LightingRule rule, int32_t index, int64_t value, int64_t detail) {
  Fail(fault, LevelRule::kLighting, index, value, detail);
  if (fault != nullptr) fault->lightingRule = rule;
  return 0;
}

namespace {

void AddNameFault(LevelLoadError* fault, const char* field, FileNameFault nameFault, int32_t offset) {
  if (fault == nullptr) return;
  fault->nameFault = nameFault;
  fault->nameOffset = offset;
  // The cast records byte 0xE9 as 233 even where char is signed. The test also guards the read:
  // for kNoNul the offset equals the field size, so field[offset] would lie past the field.
  if (nameFault == FileNameFault::kBadByte) fault->value = static_cast<uint8_t>(field[offset]);
}

}  // namespace

int32_t FailName(LevelLoadError* fault, LevelRule rule, int32_t index, const char* field, FileNameFault nameFault,
                 int32_t offset, int64_t detail) {
  // Records value 0 first; AddNameFault then replaces it with the bad byte where there is one, so
  // the two calls cannot be swapped.
  Fail(fault, rule, index, 0, detail);
  AddNameFault(fault, field, nameFault, offset);
  return 0;
}

int32_t FailName(LevelLoadError* fault, ScriptRule rule, int32_t index, const char* field, FileNameFault nameFault,
                 int32_t offset, int64_t detail) {
  Fail(fault, rule, index, 0, detail);
  AddNameFault(fault, field, nameFault, offset);
  return 0;
}

}  // namespace rules
