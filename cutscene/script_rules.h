// The rules a cutscene script must follow before it is installed: counts and flags, every text entry, every
// event in order, the end event last. Level files and the preview block are checked with them.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "world/content_names.h"
#include "world/level_fault.h"
#include "world/world.h"

// 1 when every script rule holds; grid is the grid camera targets are checked against, portalCount bounds
// ChangeLevel. The first broken rule is stored in fault (under LevelRule::kScript) when one is given.
int32_t ValidateScript(const ScriptEvent* events, int32_t eventCount, const char (*texts)[kTextCapacity],
                       int32_t textCount, uint32_t scriptFlags, const LevelGrid& grid, int32_t portalCount,
                       LevelLoadError* fault = nullptr);
