// Writes the man page tarsk-edit(1) from the editor's command table. Run by the build; not installed.
//   tarsk_edit_docgen FILE
#include <cstdio>
#include <string>

#include "tools/edit/edit_docs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tarsk_edit_docgen FILE\n", stderr);
    return 2;
  }
  const std::string page = EditManPage();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
