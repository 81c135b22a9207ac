// The renderer's view of the game: the frame source built from the game state, at the top where both meet.
#pragma once

#include "render/frame_source.h"

struct GameState;

// The records of game a frame may read, and the use prompt worked out from its world. The source refers to
// game, so it is good while game lives and is built again for every frame.
FrameSource FrameSourceOf(const GameState& game);
