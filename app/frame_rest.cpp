// Resting on a still view.
#include "app/frame_rest.h"

#include <cstring>
#include <type_traits>

#include "game/game_state.h"

namespace {

// Every copied part, in one list for the comparison and the copy. Bytes are compared, padding included: a
// difference there only costs one frame composed again.
template <typename Rest, typename Visit>
void EachPart(Rest& rest, const GameState& game, Visit visit) {
  visit(rest.options, game.options);
  visit(rest.world, game.world);
  visit(rest.portalTrigger, game.portalTrigger);
  visit(rest.script, game.script);
  visit(rest.lighting, game.lighting);
  visit(rest.cutscene, game.cutscene);
  visit(rest.transition, game.transition);
  visit(rest.message, game.message);
}

}  // namespace

bool FrameRepeats(const FrameRest& rest, const GameState& game, int32_t framesPerSecond) {
  if (rest.enabled == 0 || rest.held == 0 || rest.framesPerSecond != framesPerSecond) return false;
  bool same = true;
  EachPart(rest, game, [&same](const auto& held, const auto& live) {
    static_assert(std::is_trivially_copyable_v<std::remove_cvref_t<decltype(live)>>);
    if (same) same = std::memcmp(&held, &live, sizeof live) == 0;
  });
  return same;
}

void HoldFrame(FrameRest& rest, const GameState& game, int32_t framesPerSecond) {
  EachPart(rest, game, [](auto& held, const auto& live) { std::memcpy(&held, &live, sizeof live); });
  rest.framesPerSecond = framesPerSecond;
  rest.held = 1;
  rest.framesComposed += 1;
}
