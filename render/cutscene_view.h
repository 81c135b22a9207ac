// The cutscene's look: letterbox bars, the skip hint and the caption in up to three centred lines over a
// darkened band. The cutscene fade is drawn by render/fade.h.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "render/framebuffer.h"

constexpr int32_t kCaptionLineChars = 38;  // a longer line breaks hard after this many characters
constexpr int32_t kCaptionLines = 3;       // text past the third line is not shown

// Draws the bars (rows 0..51 and 188..239), "[Tab] Skip" and, when cutscene.captionIndex names an entry of
// script's text table, the caption band (rows 158..187 halved) with the caption's lines at rows 160, 170, 180.
void DrawCutscenePresentation(Framebuffer& frame, const CutsceneState& cutscene, const ScriptData& script);
