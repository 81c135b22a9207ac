// What a frame is drawn from: const references to the records of play a composed frame may read, the values
// worked out from them, and the one list of the parts whose bytes decide the frame's pixels. The shell builds
// it from the game state; the renderer reads nothing else of the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cutscene/cutscene.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/transition.h"
#include "light/lighting.h"
#include "world/trig.h"
#include "world/world.h"

struct FrameSource {
  const TrigTables& trig;  // built at start-up, the same for the whole run
  const GameOptions& options;
  const LevelGrid& grid;
  const EntityTable& entities;
  const PlayerState& player;
  uint32_t ceilingColour = 0;  // 0x00RRGGBB
  uint32_t floorColour = 0;
  const LightingState& lighting;
  const ScriptData& script;
  const CutsceneState& cutscene;
  const TransitionState& transition;
  const MessageLine& message;
  int32_t usePrompt = 0;  // what the use key would act on now (a UsePrompt), worked out from the world
};

// The largest number of bytes EachFramePart hands over for one source: every record of it whole.
inline constexpr size_t kFramePartsCapacity = sizeof(GameOptions) + sizeof(LevelGrid) + sizeof(EntityTable) +
                                              sizeof(PlayerState) + 2 * sizeof(uint32_t) + sizeof(LightingState) +
                                              sizeof(ScriptData) + sizeof(CutsceneState) +
                                              sizeof(TransitionState) + sizeof(MessageLine) + sizeof(int32_t);

// Hands every part of source that decides the frame's pixels to visit(const void* bytes, size_t count), once
// each, in this order. Two sources whose parts are byte for byte the same give the same frame. Left out: the
// trig tables, which never change after start-up, and of the lighting the animation counter, which no frame
// reads, and the light sources outside the dynamic mode, the only mode that reads them. A part handed over
// only under a condition comes after the part the condition reads, so a changed condition is seen first.
template <typename Visit>
void EachFramePart(const FrameSource& source, Visit&& visit) {
  const auto part = [&visit](const auto& record) { visit(static_cast<const void*>(&record), sizeof record); };
  part(source.options);
  part(source.grid);
  part(source.entities);
  part(source.player);
  part(source.ceilingColour);
  part(source.floorColour);
  part(source.lighting.settings);
  part(source.lighting.lightmap);
  if (source.lighting.settings.mode == kLightingDynamic) part(source.lighting.lights);
  part(source.script);
  part(source.cutscene);
  part(source.transition);
  part(source.message);
  part(source.usePrompt);
}
