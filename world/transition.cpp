// Level transitions: request, fade out, load at full black, fade in, and the load-error timer.
#include "world/transition.h"

#include "app/engine.h"
#include "world/level_file.h"

// Moves the game to another level through a state machine kept in engine.transition.
// RequestTransition stores the destination and either starts a fade or loads at once.
// TransitionTick then advances one step per call: it raises fadeLevel to kFadeSteps, loads there,
// and lowers it to zero. DrawTransitionFade just reads that level to darken the frame. A request
// made while a fade is running is dropped, so the stored destination cannot change under it.
void RequestTransition(Engine& engine, const char* fileName, uint32_t cellX, uint32_t cellY, uint32_t angle,
                       uint8_t fade) {
  TransitionState& t = engine.transition;
  if (t.state != kTransitionIdle) return;
  engine.options.frozenThisTick = 1;
  size_t i = 0;
  for (; i < sizeof t.destFile; ++i) {
    t.destFile[i] = fileName[i];
    if (fileName[i] == '\0') break;
  }
  // A name of 32 or more characters fills the array without its NUL; the last byte is then given
  // up, leaving 31 characters.
  if (i == sizeof t.destFile) t.destFile[sizeof t.destFile - 1] = '\0';
  t.destX = static_cast<int32_t>(cellX);
  t.destY = static_cast<int32_t>(cellY);
  t.destAngle = static_cast<int32_t>(angle);
  if (fade != 0) {
    t.state = kTransitionFadingOut;
    t.fadeLevel = 1;
  } else {
    // The state stays idle here, so no fade in follows.
    PerformTransitionLoad(engine);
  }
}

void PerformTransitionLoad(Engine& engine) {
  TransitionState& t = engine.transition;
  if (LoadLevel(engine, t.destFile, t.destX, t.destY, t.destAngle) != 0) {
    InitEntityStates(engine.world);
  } else {
    // A failed load keeps the entity states as they are; TransitionTick fades in again either way.
    t.loadErrorTimer = kLoadErrorTicks;
  }
}

void TransitionTick(Engine& engine) {
  TransitionState& t = engine.transition;
  switch (t.state) {
    case kTransitionFadingOut:
      t.fadeLevel += 1;
      if (t.fadeLevel >= kFadeSteps) {
        t.fadeLevel = kFadeSteps;
        t.state = kTransitionLoading;
        PerformTransitionLoad(engine);
        t.state = kTransitionFadingIn;
      }
      break;
    case kTransitionLoading:
      PerformTransitionLoad(engine);
      t.state = kTransitionFadingIn;
      break;
    case kTransitionFadingIn:
      t.fadeLevel -= 1;
      if (t.fadeLevel <= 0) {
        t.fadeLevel = 0;
        t.state = kTransitionIdle;
      }
      break;
    default:
      break;
  }
}

void DrawTransitionFade(const TransitionState& transition, Framebuffer& frame) {
  if (transition.fadeLevel <= 0) return;
  if (transition.fadeLevel >= kFadeSteps) {
    for (uint32_t& p : frame.pixels) p = 0;
    return;
  }
  // Remaining brightness in sixteenths: at level 4, m is 12 and a channel of 200 becomes 2400 >> 4
  // = 150.
  uint32_t m = static_cast<uint32_t>(kFadeSteps - transition.fadeLevel);
  for (uint32_t& p : frame.pixels) {
    uint32_t r = (((p >> 16) & 0xFF) * m) >> 4;
    uint32_t g = (((p >> 8) & 0xFF) * m) >> 4;
    uint32_t b = ((p & 0xFF) * m) >> 4;
    p = (r << 16) | (g << 8) | b;
  }
}
