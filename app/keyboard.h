// Keyboard sampling: held keys as levels, every other action as a just-pressed flag kept until a tick sees it.
// The keys and what they drive come from the action table in game/input.h.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "game/input.h"

// 1 when either virtual key is down now (a second key of 0 means none).
uint8_t KeyDown(int firstKey, int secondKey);
// Updates one binding: sets flag on the press (down while level was 0), keeps it while held.
void SampleEdgeKey(int firstKey, int secondKey, uint8_t& level, uint8_t& flag);
// Polls focus and keys into input; a change of focus sets requests.clockResetRequested.
void SampleKeyboard(InputState& input, GameRequests& requests);
