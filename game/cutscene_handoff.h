// The hand-off between the cutscene player and the player: starting a cutscene from the player's pose, and
// ending one with the camera handed back.
#pragma once

struct GameState;

// Takes the start request (or C): a script with events starts from the player's pose, after the full stop
// of any earlier run. Sets game.cutscene (and, for a script with events, what EndCutscene's settling sets).
void BeginCutscene(GameState& game);

// Ends any cutscene: the player takes the camera's pose when a cutscene was running and the player can stand
// there; then the movement remainders, StopCutscene (a sound stop asked for in game.requests), and the portal
// trigger set to the player's cell (so the cell the player ends in does not fire at once).
void EndCutscene(GameState& game);
