// Short English reasons for refused texture packs, as the game reports them and the texture tool prints them.
#include <cinttypes>
#include <cstdio>

#include "world/content_names.h"
#include "world/texture_atlas.h"

// Turns a refusal into one line of text by switching on its fault. value and detail mean something
// different for each fault, so a case prints just the fields that fault fills. Text longer than
// the buffer is cut and still terminated. out is handed back so that the call can stand directly
// in another printf argument list, as in LoadTexturePack.
const char* FormatTexturePackError(const TexturePackError& e, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return out;
  // A fault outside the listed values matches no case and leaves this empty string.
  out[0] = '\0';
  const int64_t v = e.value;
  switch (e.fault) {
    case TexturePackFault::kNone: std::snprintf(out, outSize, "no error"); break;
    case TexturePackFault::kCannotOpen: std::snprintf(out, outSize, "cannot open the file"); break;
    case TexturePackFault::kIsDirectory: std::snprintf(out, outSize, "%s", kIsDirectoryText); break;
    case TexturePackFault::kShortHeader:
      std::snprintf(out, outSize, "header: read %" PRId64 " of %" PRIu32 " bytes", v, kTexturePackHeaderBytes);
      break;
    case TexturePackFault::kMagic: {
      // The worst case is four escaped bytes of four characters each plus the NUL, 17 in all, so
      // used never runs past the array.
      char magic[4 * 4 + 1];
      size_t used = 0;
      for (int b = 0; b < 4; ++b) {
        // Lowest byte first, which is file order: 0x58544B54 gives T, K, T, X.
        unsigned byte = static_cast<unsigned>((v >> (8 * b)) & 0xFF);
        bool plain = byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\';
        int n = plain ? std::snprintf(magic + used, sizeof magic - used, "%c", static_cast<char>(byte))
                      : std::snprintf(magic + used, sizeof magic - used, "\\x%02X", byte);
        if (n > 0) used += static_cast<size_t>(n);
      }
      std::snprintf(out, outSize, "magic \"%s\" is not \"TKTX\"", magic);
      break;
    }
    case TexturePackFault::kVersion: std::snprintf(out, outSize, "version %" PRId64 " is not 1", v); break;
    case TexturePackFault::kCount: std::snprintf(out, outSize, "count %" PRId64 " is not 1..16", v); break;
    case TexturePackFault::kFileSize:
      if (v < 0) {
        std::snprintf(out, outSize, "file size unknown, the count needs %" PRId64 " bytes", e.detail);
      } else {
        std::snprintf(out, outSize, "file is %" PRId64 " bytes, the count needs exactly %" PRId64, v, e.detail);
      }
      break;
    case TexturePackFault::kShortRead:
      std::snprintf(out, outSize, "texels: cannot read all %" PRId64 " bytes", e.detail);
      break;
  }
  return out;
}
