// Resting on a still view: the bytes a composed frame was drawn from, kept from the last frame the shell
// composed, so that a main-loop pass whose frame would be the same presents the held frame again instead of
// composing it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/frame_source.h"

// A copy of exactly the parts of the frame source that EachFramePart hands over, one after another, beside
// the FPS figure the frame showed. The atlas and the projection tables are set at start-up and never change.
struct FrameRest {
  int32_t enabled = 1;  // 0: every pass composes (the rule off, for comparison)
  int32_t held = 0;     // 1 once a composed frame is held below
  int32_t framesPerSecond = 0;
  uint64_t framesComposed = 0;  // frames held so far, for tools and tests that watch the rule work
  size_t byteCount = 0;         // bytes of parts held
  uint8_t bytes[kFramePartsCapacity] = {};
};

// True when the rule is on, a frame is held, and the parts of source and the FPS figure are byte for byte
// what it was drawn from: composing again would give the same pixels.
bool FrameRepeats(const FrameRest& rest, const FrameSource& source, int32_t framesPerSecond);

// Records the parts of source and the FPS figure as what the frame just composed was drawn from.
void HoldFrame(FrameRest& rest, const FrameSource& source, int32_t framesPerSecond);
