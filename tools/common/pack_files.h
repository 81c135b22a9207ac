// Texture packs from PNG files and back, for tarsk-texpack: one 128×128 PNG per slot, checked with the
// engine's own pack loader before anything is written.
#pragma once

#include <string>

#include "world/texture_atlas.h"

// The slot a source file name gives: "slotNN.png" or "NN-name.png" with NN 00..15 (two digits; the letters
// in any case). -1 for any other name.
int SlotOfFileName(const std::string& name);

// Reads one 128×128 PNG into texture (0x00RRGGBB, row by row). On failure returns false with problem set to
// a reason without the file name ("is 64×64 pixels, a texture must be 128×128", "is not a PNG file", ...).
bool ReadTexturePng(const std::string& path, uint32_t* texture, std::string& problem);

// Writes slots 0..count-1 of atlas as a pack at outPath: beside it first, loaded with the engine's loader and
// compared with what was meant, then renamed into place. "" when written, else "FILE: the fault".
std::string WritePack(const TextureAtlas& atlas, int count, const std::string& outPath);

// Builds a pack: the generated textures, then every slotNN.png / NN-name.png of fromDir (none when fromDir is
// empty) in place of its slot. The pack holds slots 0..N-1 where N - 1 is the last slot given (1 slot when
// none is given: the game paints the slots after it the same). The bytes are written beside outPath, loaded
// with the engine's loader and compared with what was meant, and only then renamed to outPath. Returns 0, or
// 1 with one line on standard error naming the file and the fault.
int BuildPack(const std::string& fromDir, const std::string& outPath);

// Writes every slot of the pack at packPath, as the game would show it (slots after the pack's count keep
// the generated pictures), as outDir/slotNN.png. Makes outDir when missing. Returns 0, or 1 with one line on
// standard error.
int UnpackPack(const std::string& packPath, const std::string& outDir);
