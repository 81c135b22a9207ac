// The layers call one way: a source file includes headers of its own layer and the layers below it only.
// platform → world → light and cutscene (side by side, neither includes the other) → game → render → app →
// preview; tools, tests, bench and fuzz sit on top and may include anything. app/main.cpp is the program itself,
// not part of the engine: it picks the preview server or the game, so it may include preview/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Layer {
  const char* folder;
  int rank;
};

constexpr Layer kLayers[] = {
    {"platform", 0}, {"world", 1},  {"light", 2}, {"cutscene", 2},
    {"game", 3},     {"render", 4}, {"app", 5},   {"preview", 6},
};

int RankOf(const std::string& folder) {
  for (const Layer& layer : kLayers) {
    if (folder == layer.folder) return layer.rank;
  }
  return -1;
}

// The folder of a quoted include ("game/player.h" → "game"), or "" for other includes.
std::string IncludedFolder(const std::string& line) {
  const std::string directive = "#include \"";
  size_t at = line.find(directive);
  if (at == std::string::npos || line.find_first_not_of(" \t") != at) return "";
  size_t start = at + directive.size();
  size_t slash = line.find('/', start);
  size_t quote = line.find('"', start);
  if (slash == std::string::npos || quote == std::string::npos || slash > quote) return "";
  return line.substr(start, slash - start);
}

TEST(Layers, NoFolderIncludesFromALayerAboveIt) {
  const std::filesystem::path root = TARSK_SOURCE_DIR;
  std::vector<std::string> violations;
  int filesChecked = 0;
  for (const Layer& layer : kLayers) {
    const std::filesystem::path dir = root / layer.folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      if (entry.path() == root / "app" / "main.cpp") continue;  // the program entry
      ++filesChecked;
      std::ifstream in(entry.path());
      std::string line;
      int lineNumber = 0;
      while (std::getline(in, line)) {
        ++lineNumber;
        const std::string folder = IncludedFolder(line);
        if (folder.empty() || folder == layer.folder) continue;
        const int rank = RankOf(folder);
        // Folders outside the engine (tools, tests) are never included from it either.
        if (rank < 0 || rank >= layer.rank) {
          violations.push_back(std::filesystem::relative(entry.path(), root).string() + ":" +
                               std::to_string(lineNumber) + ": " + line);
        }
      }
    }
  }
  EXPECT_GT(filesChecked, 50);
  for (const std::string& v : violations) ADD_FAILURE() << "includes from a layer above: " << v;
}

}  // namespace
