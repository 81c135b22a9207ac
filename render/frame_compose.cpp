// Frame composition.
#include "render/frame_compose.h"

#include "render/cutscene_view.h"
#include "render/fade.h"
#include "render/hud.h"
#include "render/overlay.h"
#include "render/pause_menu.h"

void ComposeFrame(RenderState& render, const FrameSource& source, const TextureAtlas& atlas,
                  const FrameLayers& layers) {
  Framebuffer& frame = render.frame;
  RenderView(render, source, atlas);
  if (layers.play) {
    DrawOverlay(frame, source, layers.framesPerSecond, &render.minimap, layers.presentPath);
    // DrawOverlay draws the cutscene presentation instead of the play overlay while a cutscene is
    // active, so the HUD is held back on the same condition.
    if (source.cutscene.active == 0) DrawHud(frame, source);
  }
  if (layers.cutsceneLook) DrawCutscenePresentation(frame, source.cutscene, source.script);
  // Comes after the layers above so that it darkens them too, and before the pause panel, which
  // keeps its full brightness.
  if (layers.cutsceneFade) DrawCutsceneFade(frame, source.cutscene.sceneFade);
  if (layers.pausePanel) DrawPauseMenu(source.options, frame);
}

void FinishFrame(Framebuffer& frame, const FrameSource& source, const FrameLayers& layers) {
  // Works on the pixels ComposeFrame left, so run it once per composed frame.
  if (layers.transitionFade) DrawTransitionFade(source.transition, frame);
}
