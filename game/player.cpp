// The player's tick: the cutscene's start, step and skip (and what a script's End or ChangeLevel asks for),
// and integer walking with 16.16 remainders carried between ticks, stepped one world unit at a time on
// alternating axes so the player slides along walls.
#include "game/player.h"

#include "cutscene/cutscene.h"
#include "game/cutscene_handoff.h"
#include "game/doors_portals.h"
#include "game/game_state.h"
#include "game/play_mode.h"
#include "game/transition.h"
#include "world/fixed.h"

namespace {

constexpr int32_t kUnit = 65536;                     // one world unit in 16.16
constexpr int32_t kInverseSqrt2 = 46341;             // 1/√2 in 16.16, for diagonal key combinations
constexpr int32_t kMaxStepPasses = kMaxPlayerSpeed;  // steps left after this many passes are dropped

// One axis of a tick's motion: the 16.16 displacement plus the carried remainder, split into whole steps.
int32_t TakeWholeSteps(int32_t displacement, int32_t& remainder) {
  int32_t total = displacement + remainder;
  int32_t steps = total / kUnit;  // truncates toward zero; the remainder keeps the sign of total
  remainder = total - steps * kUnit;
  return steps;
}

// Walks the player by forward (+1 forward, -1 back) and strafe (+1 right, -1 left) at this tick's speed.
void MovePlayer(GameState& game, int32_t forward, int32_t strafe) {
  PlayerState& player = game.world.player;
  MovementState& movement = game.movement;

  int32_t speed = game.input.run != 0 ? player.runSpeed : player.walkSpeed;
  int32_t v = speed * kUnit;
  if (forward != 0 && strafe != 0) v = Mul16(v, kInverseSqrt2);

  int32_t c = game.trig.cosTable[player.angle];
  int32_t n = game.trig.sinTable[player.angle];
  // 16.16 displacements; the 64-bit quotient truncates toward zero.
  int32_t dx = static_cast<int32_t>(static_cast<int64_t>(c * forward - n * strafe) * v / kUnit);
  int32_t dy = static_cast<int32_t>(static_cast<int64_t>(n * forward + c * strafe) * v / kUnit);

  int32_t stepsX = TakeWholeSteps(dx, movement.moveRemainderX);
  int32_t stepsY = TakeWholeSteps(dy, movement.moveRemainderY);

  for (int32_t pass = 0; pass < kMaxStepPasses && (stepsX != 0 || stepsY != 0); ++pass) {
    if (stepsX != 0) {
      int32_t d = stepsX > 0 ? 1 : -1;
      if (CanStandAt(game.world, player.x + d, player.y)) {
        player.x += d;
        stepsX -= d;
      } else {
        stepsX = 0;
        movement.moveRemainderX = 0;
      }
    }
    if (stepsY != 0) {
      int32_t d = stepsY > 0 ? 1 : -1;
      if (CanStandAt(game.world, player.x, player.y + d)) {
        player.y += d;
        stepsY -= d;
      } else {
        stepsY = 0;
        movement.moveRemainderY = 0;
      }
    }
  }
}

// The script's level change: the cutscene ends (the player may take the camera's pose), then the portal's
// transition is asked for. A fade out that starts keeps the darkness the script had already reached, so a
// scene faded to black loads in the next tick instead of brightening first.
void TakeCutsceneLevelChange(GameState& game, uint32_t portalIndex) {
  const int32_t sceneFade = game.cutscene.sceneFade;
  const PortalRecord& portal = game.world.portals.records[portalIndex];
  EndCutscene(game);
  RequestTransition(game, portal.fileName, portal.destX, portal.destY, portal.destAngle, portal.fade);
  TransitionState& t = game.transition;
  if (t.state == kTransitionFadingOut && sceneFade > t.fadeLevel) t.fadeLevel = sceneFade;
}

// One tick of the running cutscene, and what its End or ChangeLevel asks of the game.
void RunCutsceneTick(GameState& game) {
  const CutsceneOutcome outcome = AdvanceCutscene(game.cutscene, game.script, game.requests);
  switch (outcome.step) {
    case CutsceneStep::kEnded: EndCutscene(game); break;
    case CutsceneStep::kChangeLevel: TakeCutsceneLevelChange(game, outcome.portalIndex); break;
    case CutsceneStep::kRunning: break;
  }
}

}  // namespace

void PlayerTick(GameState& game) {
  const InputState& in = game.input;
  PlayerState& player = game.world.player;
  CutsceneState& cutscene = game.cutscene;

  game.tick.frozenThisTick = 1;
  if (game.options.paused != 0 || player.dead != 0 || game.transition.state != kTransitionIdle) return;

  // Cutscene hand-off: a running cutscene takes the whole tick and keeps it frozen.
  if (cutscene.startRequested != 0) BeginCutscene(game);
  if (in.cutscenePressed != 0 && cutscene.active == 0) BeginCutscene(game);
  if (cutscene.active != 0) {
    if (in.skipPressed != 0) {
      EndCutscene(game);
    } else {
      RunCutsceneTick(game);
    }
    return;
  }

  game.tick.frozenThisTick = 0;
  // The keys turn by the player's speed, the pointer by what it moved since the last tick.
  player.angle = (player.angle + (in.turnRight - in.turnLeft) * player.turnSpeed + in.mouseTurn) & kAngleMask;

  // A portal taken by the use action freezes the tick: no movement and no walk-in check.
  bool blockedByUse = false;
  if (in.usePressed != 0) {
    UseAction(game);
    blockedByUse = IsGameplayBlocked(game);
  }
  if (!blockedByUse) {
    int32_t forward = in.forward - in.back;
    int32_t strafe = in.strafeRight - in.strafeLeft;
    if (forward != 0 || strafe != 0) MovePlayer(game, forward, strafe);
  }

  if (!IsGameplayBlocked(game)) CheckWalkInPortal(game);
}
