// The view composer: the wall pass, then the billboard and see-through passes over it.
#include "render/view.h"

ViewPose ViewPoseFor(const FrameSource& source) {
  const CutsceneState& cutscene = source.cutscene;
  if (cutscene.active != 0) return ViewPose{cutscene.camera.x, cutscene.camera.y, cutscene.camera.angle};
  const PlayerState& p = source.player;
  return ViewPose{p.x, p.y, p.angle};
}

void RenderView(RenderState& render, const FrameSource& source, const TextureAtlas& atlas) {
  render.view = ViewPoseFor(source);
  const ViewPose& view = render.view;
  Framebuffer& frame = render.frame;
  LightSight* sight = nullptr;
  if (source.lighting.settings.mode == kLightingDynamic) {
    PrepareLightSight(render.sight, source.grid, source.lighting);
    sight = &render.sight;
  }
  DrawCeilingAndFloor(frame, source, view, sight);
  DrawWalls(frame, render.columns, view, render.projection, source, atlas, sight);
  // Billboards at or behind each column's see-through cell, the first see-through cell of every column blended
  // over them, then the billboards in front of it.
  DrawSprites(frame, render.sprites, view, render.columns, source, atlas, kSpritesBehindSeeThrough, sight);
  DrawSeeThroughLayer(frame, render.columns, atlas);
  DrawSprites(frame, render.sprites, view, render.columns, source, atlas, kSpritesInFrontOfSeeThrough, sight);
}
