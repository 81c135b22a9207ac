// Putting a whole level into play: the first level at start-up and the restart of the level in play.
#pragma once

#include <cstdint>

struct GameState;

// The command-line level, else the default level file, else the built-in level (with a problem line asked for
// in game.requests unless the default file is simply absent).
void StartFirstLevel(GameState& game, const char* levelPathArgument);

// Puts a level file handed to the running game (dropped on the page) into play from its own start pose,
// resetting what a restart resets; it then restarts like any level. A file that is refused is reported and the
// level in play goes on unchanged. Returns 1 when the file was installed, else 0.
int32_t StartHandedLevel(GameState& game, const char* path);

// Reloads the level in play at the pose it was entered with and resets the player's stats, the pause, the
// message line and any transition. Returns 1 on success; on failure nothing at all changes and it returns 0.
int32_t RestartLevel(GameState& game);
