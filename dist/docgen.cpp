// tarsk_docgen: writes the game's documents that app/usage.cpp composes from the action table, the option
// words and its own tables, so they are never hand-kept copies. Run by the build (the man page); not installed.
//   tarsk_docgen man FILE       the man page tarsk(6)
//   tarsk_docgen keys-markdown  the README's key table, on standard output
//   tarsk_docgen rules-markdown the level rules of docs/level-format.md, on standard output
#include <cstdio>
#include <cstring>

#include "app/usage.h"
#include "dist/level_rules_doc.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "man") == 0) {
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    WriteGameManPage(out);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "keys-markdown") == 0) {
    WriteKeyTableMarkdown(stdout);
    return FinishOutput(stdout);
  }
  if (argc == 2 && std::strcmp(argv[1], "rules-markdown") == 0) {
    std::fputs(LevelRulesMarkdown().c_str(), stdout);
    return FinishOutput(stdout);
  }
  std::fputs("usage: tarsk_docgen man FILE | keys-markdown | rules-markdown\n", stderr);
  return 2;
}
