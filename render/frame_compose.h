// One frame's picture, layer by layer: the 3D view, the overlay and HUD or the cutscene look, the cutscene fade,
// the pause panel and, last, the transition fade. The game and the preview server differ only in the layers they
// ask for.
#pragma once

#include <cstdint>

#include "render/frame_source.h"
#include "render/view.h"
#include "world/texture_atlas.h"

// The layers drawn over the 3D view, in this order.
struct FrameLayers {
  bool play = false;          // the overlay (only the cutscene presentation while a cutscene runs), then the HUD
                              // while none runs
  bool cutsceneLook = false;  // the cutscene presentation alone, whether or not a cutscene runs
  bool cutsceneFade = false;  // by the cutscene's sceneFade
  bool pausePanel = false;    // drawn only while the game is paused
  bool transitionFade = false;
  int32_t framesPerSecond = 0;   // the figure the overlay's debug lines show
  const char* presentPath = "";  // the present path the debug lines name ("" for none); fixed for the run
};

// The game's frame: every layer.
inline constexpr FrameLayers kGameFrameLayers{
    .play = true, .cutsceneLook = false, .cutsceneFade = true, .pausePanel = true, .transitionFade = true};

// The preview's frame: the view and, when asked for, the cutscene look with its fade.
constexpr FrameLayers PreviewFrameLayers(bool cutsceneLook) {
  return FrameLayers{.play = false, .cutsceneLook = cutsceneLook, .cutsceneFade = cutsceneLook};
}

// Draws the frame into render.frame up to and including the pause panel, everything a screenshot holds:
// RenderView, then the layers asks for but the transition fade.
void ComposeFrame(RenderState& render, const FrameSource& source, const TextureAtlas& atlas,
                  const FrameLayers& layers);

// The last layer over a frame ComposeFrame drew: the transition fade, when layers asks for it.
void FinishFrame(Framebuffer& frame, const FrameSource& source, const FrameLayers& layers);
