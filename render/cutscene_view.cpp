// The cutscene presentation.
#include "render/cutscene_view.h"

#include "render/draw.h"
#include "render/font.h"
#include "render/ui_text.h"
#include "world/fixed.h"

namespace {

constexpr int32_t kBarHeight = 52;
constexpr int32_t kBottomBarTop = kScreenHeight - kBarHeight;  // 188
constexpr int32_t kBandHeight = 30;                            // rows 158..187, just above the bottom bar
constexpr int32_t kFirstLineRow = 160;
constexpr int32_t kLineSpacing = 10;
constexpr uint32_t kSkipHintColour = 0x808080;
constexpr uint32_t kCaptionColour = 0xFFFFFF;
constexpr char kLineBreak = 0x0A;

// Halves every pixel of the caption band per channel.
void DarkenCaptionBand(Framebuffer& frame) {
  for (int32_t i = (kBottomBarTop - kBandHeight) * kScreenWidth; i < kBottomBarTop * kScreenWidth; ++i) {
    frame.pixels[i] = HalveColour(frame.pixels[i]);
  }
}

// The caption's lines, each centred: a line ends at a zero byte (which also ends the text), at a line break
// (consumed) or after 38 characters (the next one begins the next line).
void DrawCaptionLines(Framebuffer& frame, const char* text) {
  char captionLine[kCaptionLineChars + 1];
  int32_t at = 0;
  for (int32_t i = 0; i < kCaptionLines; ++i) {
    int32_t n = 0;
    while (n < kCaptionLineChars && text[at] != '\0') {
      const char c = text[at++];
      if (c == kLineBreak) break;
      captionLine[n++] = c;
    }
    captionLine[n] = '\0';
    DrawString(frame, kScreenWidth / 2 - (kGlyphSize / 2) * n, kFirstLineRow + kLineSpacing * i, captionLine,
               kCaptionColour);
    if (text[at] == '\0') return;
  }
}

}  // namespace

void DrawCutscenePresentation(Framebuffer& frame, const CutsceneState& cutscene, const ScriptData& script) {
  FillBox(frame, 0, 0, kScreenWidth, kBarHeight, 0x000000);
  FillBox(frame, 0, kBottomBarTop, kScreenWidth, kBarHeight, 0x000000);
  DrawString(frame, 232, 10, kSkipHint.data(), kSkipHintColour);
  // Compared unsigned: -1 (no caption) is past every table.
  if (static_cast<uint32_t>(cutscene.captionIndex) >= static_cast<uint32_t>(script.textCount)) return;
  DarkenCaptionBand(frame);
  DrawCaptionLines(frame, script.texts[cutscene.captionIndex]);
}
