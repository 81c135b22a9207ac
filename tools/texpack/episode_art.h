// The sample episode's billboard pictures, painted from lists of shapes: an enemy, a health pack,
// ammunition, a key and a switch. `tarsk-texpack art -o DIR` writes them as the pack's source PNGs.
#pragma once

#include <cstdint>
#include <string>

// The pictures, 0..EpisodePictureCount() - 1: the atlas slot each is for, and its name (the source file is
// NN-name.png).
int EpisodePictureCount();
int EpisodePictureSlot(int i);
const char* EpisodePictureName(int i);

// Paints picture i into texture (128×128, 0x00RRGGBB; 0xFF00FF where it is transparent).
void PaintEpisodePicture(int i, uint32_t* texture);

// Writes every picture as outDir/NN-name.png (making outDir when missing). Returns 0, or 1 with one line on
// standard error.
int WriteEpisodeArt(const std::string& outDir);
