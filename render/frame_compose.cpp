// Frame composition.
#include "render/frame_compose.h"

#include "game/game_state.h"
#include "render/cutscene_view.h"
#include "render/fade.h"
#include "render/hud.h"
#include "render/overlay.h"
#include "render/pause_menu.h"

void ComposeFrame(RenderState& render, const GameState& game, const TextureAtlas& atlas,
                  const FrameLayers& layers) {
  Framebuffer& frame = render.frame;
  RenderView(render, game, atlas);
  if (layers.play) {
    DrawOverlay(frame, game, layers.framesPerSecond, &render.minimap, layers.presentPath);
    if (game.cutscene.active == 0) DrawHud(frame, game);
  }
  if (layers.cutsceneLook) DrawCutscenePresentation(frame, game.cutscene, game.script);
  if (layers.cutsceneFade) DrawCutsceneFade(frame, game.cutscene.sceneFade);
  if (layers.pausePanel) DrawPauseMenu(game.options, frame);
}

void FinishFrame(Framebuffer& frame, const GameState& game, const FrameLayers& layers) {
  if (layers.transitionFade) DrawTransitionFade(game.transition, frame);
}
