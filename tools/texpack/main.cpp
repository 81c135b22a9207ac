// tarsk-texpack: texture packs ("TKTX") for designers, checked with the engine's own loader.
//   tarsk-texpack build [--from DIR] -o FILE   the generated textures, with DIR/slotNN.png or DIR/NN-name.png
//                                              in place of slot NN; exit 1 on a bad picture
//   tarsk-texpack unpack FILE -o DIR           every slot as DIR/slotNN.png
//   tarsk-texpack art -o DIR                   the sample episode's billboards as DIR/NN-name.png
//   tarsk-texpack --help | -h | --version
// Bad usage exits with 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/usage.h"
#include "tools/common/pack_files.h"
#include "tools/common/tool_usage.h"
#include "tools/texpack/episode_art.h"

namespace {

constexpr const char* kUsage =
    "usage: tarsk-texpack build [--from DIR] -o FILE\n"
    "       tarsk-texpack unpack FILE -o DIR\n"
    "       tarsk-texpack art -o DIR\n"
    "       tarsk-texpack --help | -h | --version\n";

constexpr const char* kHelp =
    "\n"
    "Texture packs for the game (assets\\textures\\texturepack.bin), checked with the game's own loader.\n"
    "\n"
    "  build [--from DIR] -o FILE  start from the game's generated textures and put each PNG of DIR in its\n"
    "                              slot; the pack is loaded as the game loads it before it is written\n"
    "  unpack FILE -o DIR          write all 16 slots as the game shows them, as DIR/slot00.png..slot15.png\n"
    "  art -o DIR                  paint the sample episode's billboards (key, switch, enemy, health pack,\n"
    "                              ammunition) as DIR/NN-name.png\n"
    "\n"
    "A picture is a 128x128 PNG named slotNN.png or NN-name.png (NN is the slot, 00..15, e.g. slot03.png or\n"
    "13-enemy.png); other PNG names are refused, files that are not .png are passed over. The colour\n"
    "0xFF00FF (255, 0, 255) exactly is transparent in billboards; a PNG's alpha channel is not used.\n"
    "Slot 1..5, 7 and 9 are walls, 8 the see-through grate, 6 and 10..15 billboards (11 barrel,\n"
    "12 switch, 13 enemy, 14 health pack, 15 ammunition). Slots after the last one given keep the\n"
    "generated pictures without being stored.\n"
    "Exit status: 0 on success, 1 for a bad picture or pack, or a file that cannot be read or written,\n"
    "2 for bad usage.\n";

int Usage(const std::string& problem) { return FailUsage("tarsk-texpack", problem); }

// The options of a command: "-o VALUE", "--from VALUE" (when allowed) and at most one plain argument.
struct Arguments {
  std::string plain;
  std::string out;
  std::string from;
};

bool Parse(int argc, char** argv, bool fromAllowed, bool plainWanted, Arguments& a) {
  for (int i = 2; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "-o") == 0 && hasValue && a.out.empty()) {
      a.out = argv[++i];
    } else if (fromAllowed && std::strcmp(argv[i], "--from") == 0 && hasValue && a.from.empty()) {
      a.from = argv[++i];
    } else if (plainWanted && a.plain.empty() && argv[i][0] != '-') {
      a.plain = argv[i];
    } else {
      return false;
    }
  }
  return !a.out.empty() && (!plainWanted || !a.plain.empty());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string command = argv[1];
  int exitCode = 0;
  if (AnswerHelpOrVersion(argv[1], "tarsk-texpack", kUsage, kHelp, &exitCode)) return exitCode;
  Arguments a;
  if (command == "build") {
    if (!Parse(argc, argv, true, false, a)) return Usage("build needs -o FILE (and --from DIR for pictures)");
    return BuildPack(a.from, a.out);
  }
  if (command == "unpack") {
    if (!Parse(argc, argv, false, true, a)) return Usage("unpack needs FILE and -o DIR");
    return UnpackPack(a.plain, a.out);
  }
  if (command == "art") {
    if (!Parse(argc, argv, false, false, a)) return Usage("art needs -o DIR");
    return WriteEpisodeArt(a.out);
  }
  return Usage("unknown command \"" + command + "\"");
}
