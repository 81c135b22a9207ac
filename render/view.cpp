// The view composer: the wall pass, then the billboard and see-through passes over it.
#include "render/view.h"

#include "game/game_state.h"

ViewPose ViewPoseFor(const GameState& game) {
  if (game.cutscene.active != 0)
    return ViewPose{game.cutscene.camera.x, game.cutscene.camera.y, game.cutscene.camera.angle};
  const PlayerState& p = game.world.player;
  return ViewPose{p.x, p.y, p.angle};
}

void RenderView(RenderState& render, const GameState& game, const TextureAtlas& atlas) {
  render.view = ViewPoseFor(game);
  const ViewPose& view = render.view;
  Framebuffer& frame = render.frame;
  DrawCeilingAndFloor(frame, game, view);
  DrawWalls(frame, render.columns, view, render.projection, game, atlas);
  // Billboards at or behind each column's see-through cell, the first see-through cell of every column blended
  // over them, then the billboards in front of it.
  DrawSprites(frame, render.sprites, view, render.columns, game, atlas, kSpritesBehindSeeThrough);
  DrawSeeThroughLayer(frame, render.columns, atlas);
  DrawSprites(frame, render.sprites, view, render.columns, game, atlas, kSpritesInFrontOfSeeThrough);
}
