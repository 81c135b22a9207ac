// Steps of the game tick and the player tick that other subsystems will provide. Each is called from its
// fixed place in GameTick or PlayerTick; until its subsystem lands, its body in game/pending_steps.cpp does
// nothing. When a step is built, its declaration moves to its subsystem's header and its body out of here.
#pragma once

struct GameState;

void AnimateLights(GameState& game);
void StartCutscene(GameState& game);
void AdvanceCutscene(GameState& game);
