// The 3D view composed from its passes: ceiling and floor, the walls, the billboards behind the see-through
// panes, the panes, then the billboards in front of them.
#pragma once

#include "render/frame_source.h"
#include "render/framebuffer.h"
#include "render/overlay.h"
#include "render/projection.h"
#include "render/raycaster.h"
#include "render/sprites.h"
#include "world/texture_atlas.h"

// What the renderer owns: the column tables, and the pose, column buffers, sprite order and frame rewritten
// every frame.
struct RenderState {
  ProjectionTables projection;
  ViewPose view;
  ColumnBuffers columns;
  SpriteOrder sprites;
  Framebuffer frame;
  MinimapCache minimap;  // the overlay's minimap box, kept while the grid stays the same
  LightSight sight;      // the light sources' lines of sight, kept while the grid and the sources stay
};

// The pose a frame is drawn from: the cutscene camera's while a cutscene is active, else the player's.
ViewPose ViewPoseFor(const FrameSource& source);

// Draws the 3D view into render.frame; writes every pixel. Reads the grid, entities, player, colours, lighting,
// cutscene camera and trig tables of source, the atlas and the column tables; sets render.view, render.columns
// and render.sprites, and in the dynamic mode keeps render.sight for the grid and the light sources.
void RenderView(RenderState& render, const FrameSource& source, const TextureAtlas& atlas);
