// Test-play: the level built into a scratch folder with its content and played in the real game.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "tools/edit/window/window_records.h"

// A test-play game still running, and the scratch folder it plays in.
struct TestGame {
  pid_t pid;
  std::filesystem::path folder;
};

// Builds the level into a scratch folder with the content beside it and starts the game there; fromCamera puts
// the start in the camera's cell, facing the camera's way; with cutscene, the cutscene starts as the level is
// entered. Says what happened in the status line.
void TestPlay(EditorCommands& c, std::vector<TestGame>& games, bool fromCamera, bool cutscene = false);

// Forgets the games that ended, and removes their folders.
void ReapTestGames(std::vector<TestGame>& games);
