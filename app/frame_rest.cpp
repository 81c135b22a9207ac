// Resting on a still view.
#include "app/frame_rest.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "game/game_state.h"

namespace {

// Every copied part and how many of its leading bytes count, in one list for the comparison and the copy.
// Bytes are compared, padding included: a difference there only costs one frame composed again. Of the
// lighting, the animation counter is left out: the frame reads the light intensities the animation step
// wrote, never the counter itself, which goes up every tick.
static_assert(offsetof(LightingState, lightAnimCounter) + sizeof(uint32_t) == sizeof(LightingState),
              "the animation counter is the lighting's last member");

template <typename Rest, typename Visit>
void EachPart(Rest& rest, const GameState& game, Visit visit) {
  visit(rest.options, game.options, sizeof game.options);
  visit(rest.world, game.world, sizeof game.world);
  visit(rest.portalTrigger, game.portalTrigger, sizeof game.portalTrigger);
  visit(rest.script, game.script, sizeof game.script);
  visit(rest.lighting, game.lighting, offsetof(LightingState, lightAnimCounter));
  visit(rest.cutscene, game.cutscene, sizeof game.cutscene);
  visit(rest.transition, game.transition, sizeof game.transition);
  visit(rest.message, game.message, sizeof game.message);
}

}  // namespace

bool FrameRepeats(const FrameRest& rest, const GameState& game, int32_t framesPerSecond) {
  if (rest.enabled == 0 || rest.held == 0 || rest.framesPerSecond != framesPerSecond) return false;
  bool same = true;
  EachPart(rest, game, [&same](const auto& held, const auto& live, size_t bytes) {
    static_assert(std::is_trivially_copyable_v<std::remove_cvref_t<decltype(live)>>);
    if (same) same = std::memcmp(&held, &live, bytes) == 0;
  });
  return same;
}

void HoldFrame(FrameRest& rest, const GameState& game, int32_t framesPerSecond) {
  EachPart(rest, game, [](auto& held, const auto& live, size_t bytes) { std::memcpy(&held, &live, bytes); });
  rest.framesPerSecond = framesPerSecond;
  rest.held = 1;
  rest.framesComposed += 1;
}
