// The pause panel: a framed box with the five menu lines, drawn over everything but the transition fade.
#include "render/pause_menu.h"

#include "render/draw.h"
#include "render/ui_text.h"

void DrawPauseMenu(const GameOptions& options, Framebuffer& frame) {
  if (options.paused == 0) return;
  FillBox(frame, 50, 64, 220, 112, 0x141416);
  DrawFrame(frame, 50, 64, 220, 112, 0x00FFFF);
  DrawFrame(frame, 52, 66, 216, 108, 0xFFFFFF);
  DrawString(frame, 112, 72, kPauseTitle.data(), 0xFFFF00);
  DrawString(frame, 64, 88, kPauseResume.data(), 0x00FF00);
  DrawString(frame, 64, 102, kPauseWeapons.data(), 0xFFFFFF);
  DrawString(frame, 64, 116, kPauseHud.data(), 0x00FFFF);
  DrawString(frame, 64, 130, kPauseRestart.data(), 0xFFFF00);
  DrawString(frame, 64, 146, kPauseQuit.data(), 0xFF4444);  // 16 pixels below the line before
}
