// Placeholder bodies of the tick steps that other subsystems will provide (see game/pending_steps.h).
#include "game/pending_steps.h"

#include "game/game_state.h"

// The light animation counter advances; flash, pulse and flicker lights update their intensity.
void AnimateLights(GameState&) {}
// Clears the start request and, when the level has script events, starts its cutscene from the player's pose.
// Until the cutscene player lands nothing starts, but the request is always taken: a request left standing
// would keep every later tick in the cutscene mode and block the rest of play.
void StartCutscene(GameState& game) { game.cutscene.startRequested = 0; }
// Runs one tick of the cutscene: camera tracks, fade, captions and due script events.
void AdvanceCutscene(GameState&) {}
