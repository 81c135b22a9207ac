// The HUD drawn over the overlay while no cutscene runs: crosshair, the weapon in front of the viewer, the stats
// line with the health bar, the weapon box and slot boxes, the red hurt border and the death panel.
#pragma once

#include "render/frame_source.h"
#include "render/framebuffer.h"

// Draws the HUD into frame. Reads the options (weaponsEnabled, showWeapons, crosshairShown, debugHud) and the
// player (currentWeapon, health, maxHealth, ammo, keys, score, muzzleFlashTimer, hurtFlashTimer, dead). The
// weapon part is drawn only with weapons enabled and shown and a weapon selected; the hurt border and the death
// panel always.
void DrawHud(Framebuffer& frame, const FrameSource& source);
