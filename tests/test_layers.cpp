// The layers call one way. The top CMakeLists.txt lists the engine's layers, each with the layers right below it
// (`tarsk_layer(NAME DEPENDS ...)`); that list is the architecture, and this test holds every #include of the
// engine folders to it: a file includes headers of its own folder and of the layers below its own only. The
// platform layer is the contract (platform/*.h); its back ends (platform/NAME/) are included by no engine file.
// Folders outside the engine (program, tools, tests, bench, fuzz, dist) sit on top and may include anything,
// and no engine file includes them. Inside a folder, no two units include each other round (a unit is name.h with
// name.cpp); the two aggregate records, GameState and Engine, are assembly points and not units of a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TARSK_SOURCE_DIR;

// Headers that gather other records into one and own no code: including one is not a dependency on a unit.
const std::set<std::string> kAssemblyPoints = {"game/game_state.h", "app/engine.h"};

struct Include {
  std::string path;  // as written, e.g. "game/player.h"
  int line;
};

// The quoted includes of a file that name a folder ("game/player.h"), with their lines. (Plain string work:
// GCC 12 warns falsely inside <regex> in the sanitizer build.)
std::vector<Include> IncludesOf(const fs::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text.compare(at, 1, "#") != 0) continue;
    at = text.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
    const size_t open = text.find('"', at);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) continue;
    const std::string path = text.substr(open + 1, close - open - 1);
    if (path.find('/') != std::string::npos) out.push_back({path, line});
  }
  return out;
}

// The layers and what each may include (itself and everything below it), read from the top CMakeLists.txt.
std::map<std::string, std::set<std::string>> LayersFromBuild() {
  std::ifstream in(kRoot / "CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  std::map<std::string, std::set<std::string>> reach{{"platform", {"platform"}}};
  const std::string call = "\ntarsk_layer(";
  for (size_t at = all.find(call); at != std::string::npos; at = all.find(call, at + 1)) {
    const size_t end = all.find(')', at);
    std::istringstream words(all.substr(at + call.size(), end - at - call.size()));
    std::string name, keyword, dep;
    words >> name >> keyword;
    EXPECT_EQ(keyword, "DEPENDS") << "tarsk_layer(" << name << ") names no DEPENDS";
    std::set<std::string> below{name};
    while (words >> dep) {
      // A layer names only layers declared before it, so its reach is known here.
      EXPECT_TRUE(reach.count(dep) == 1)
          << "layer " << name << " depends on " << dep << ", not declared before it";
      for (const std::string& r : reach[dep]) below.insert(r);
    }
    reach[name] = below;
  }
  return reach;
}

std::vector<fs::path> SourcesUnder(const fs::path& dir) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".h" || ext == ".cpp") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Relative(const fs::path& p) { return fs::relative(p, kRoot).generic_string(); }

TEST(Layers, EveryIncludeOfTheEngineFollowsTheLayersOfTheBuild) {
  const auto reach = LayersFromBuild();
  ASSERT_GE(reach.size(), 8u) << "the layer list of CMakeLists.txt was not found";
  std::vector<std::string> violations;
  int filesChecked = 0;
  for (const auto& [layer, allowed] : reach) {
    for (const fs::path& file : SourcesUnder(kRoot / layer)) {
      ++filesChecked;
      const std::string rel = Relative(file);
      const bool inBackEnd = layer == "platform" && std::count(rel.begin(), rel.end(), '/') > 1;
      for (const Include& inc : IncludesOf(file)) {
        const std::string folder = inc.path.substr(0, inc.path.find('/'));
        bool ok = allowed.count(folder) == 1;
        // The engine sees the platform's contract only, never a back end; a back end sees the contract and
        // the back ends it is built on.
        if (ok && folder == "platform" && !inBackEnd) {
          ok = std::count(inc.path.begin(), inc.path.end(), '/') == 1;
        }
        if (!ok) violations.push_back(rel + ":" + std::to_string(inc.line) + ": #include \"" + inc.path + "\"");
      }
    }
  }
  EXPECT_GT(filesChecked, 50);
  for (const std::string& v : violations) ADD_FAILURE() << "includes from outside its layers: " << v;
}

// The renderer reads the frame source it is handed, never the game state: no file of render/ sees the
// record that holds the whole game state, directly or through the headers it includes.
TEST(Layers, TheRendererNeverSeesTheWholeGameState) {
  const std::string whole = "game/game_state.h";
  int filesChecked = 0;
  for (const fs::path& file : SourcesUnder(kRoot / "render")) {
    ++filesChecked;
    // Every header the file reaches, with the one that first included it.
    std::map<std::string, std::string> reached;
    std::vector<std::string> open = {Relative(file)};
    while (!open.empty()) {
      const std::string at = open.back();
      open.pop_back();
      for (const Include& inc : IncludesOf(kRoot / at)) {
        if (!fs::exists(kRoot / inc.path) || reached.count(inc.path) == 1) continue;
        reached[inc.path] = at;
        open.push_back(inc.path);
      }
    }
    if (reached.count(whole) == 1) {
      std::string chain = whole;
      for (std::string at = reached[whole]; !at.empty(); at = reached.count(at) == 1 ? reached[at] : "") {
        chain = at + " -> " + chain;
      }
      ADD_FAILURE() << Relative(file) << " sees the whole game state: " << chain;
    }
  }
  EXPECT_GT(filesChecked, 20);
}

// The unit a file belongs to: its folder and stem ("game/player.cpp" and "game/player.h" are "game/player").
std::string UnitOf(const std::string& relativePath) { return relativePath.substr(0, relativePath.rfind('.')); }

TEST(Layers, NoUnitsIncludeEachOtherRound) {
  // unit -> the units of its folder that its files include
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [layer, allowed] : LayersFromBuild()) {
    for (const fs::path& file : SourcesUnder(kRoot / layer)) {
      const std::string rel = Relative(file);
      const std::string unit = UnitOf(rel);
      const std::string folder = rel.substr(0, rel.rfind('/'));
      edges[unit];
      for (const Include& inc : IncludesOf(file)) {
        if (kAssemblyPoints.count(inc.path) == 1) continue;
        if (inc.path.substr(0, inc.path.rfind('/')) != folder) continue;
        const std::string target = UnitOf(inc.path);
        if (target != unit) edges[unit].insert(target);
      }
    }
  }
  // Depth-first search; a unit met again while on the path closes a circle, reported with its members.
  std::map<std::string, int> state;  // 0 unvisited, 1 on the path, 2 done
  std::vector<std::string> path;
  std::set<std::string> reported;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    state[unit] = 1;
    path.push_back(unit);
    for (const std::string& next : edges[unit]) {
      if (state[next] == 1) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) circle += *it + " -> ";
        circle += next;
        if (reported.insert(circle).second) ADD_FAILURE() << "include circle: " << circle;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, targets] : edges) {
    if (state[unit] == 0) visit(unit);
  }
  EXPECT_GT(edges.size(), 40u);
}

}  // namespace
