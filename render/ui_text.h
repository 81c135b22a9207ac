// The on-screen texts the renderer draws itself (the overlay, the HUD, the cutscene hint, the pause panel),
// written as readable UTF-8 and turned into Windows-1251 bytes at compile time. Use .data() for the
// zero-terminated string. The message line's texts are the game's (game/game_text.h).
#pragma once

#include "world/text1251.h"

// The overlay: the debug lines, the use prompts and the failed-load line.
inline constexpr auto kDebugTitle = Cp1251("TARSK ENGINE 3D (x86 MASM)");
inline constexpr auto kDebugFpsLabel = Cp1251("FPS: ");
inline constexpr auto kDebugMoveKeys = Cp1251("WASD: Move / Strafe | Shift: Run");
inline constexpr auto kDebugOtherKeys = Cp1251("E:Use C:Scene M:Map F12:Shot Esc:Exit");
inline constexpr auto kDoorPrompt = Cp1251("[E] - Door");
inline constexpr auto kPortalPrompt = Cp1251("[E] - Enter Portal");
inline constexpr auto kLoadErrorText = Cp1251("Cannot load destination level");

// The HUD's stats line and weapon names.
inline constexpr auto kHudHealthLabel = Cp1251("HP:");
inline constexpr auto kHudAmmoLabel = Cp1251("AMMO:");
inline constexpr auto kHudKeyLabel = Cp1251("KEY:");
inline constexpr auto kHudScoreLabel = Cp1251("SCORE:");
inline constexpr auto kKnifeName = Cp1251("KNIFE");
inline constexpr auto kPistolName = Cp1251("PISTOL");
inline constexpr auto kShotgunName = Cp1251("SHOTGUN");

// The cutscene's skip hint, in the top bar.
inline constexpr auto kSkipHint = Cp1251("[Tab] Skip");

// The pause panel, top to bottom.
inline constexpr auto kPauseTitle = Cp1251("== ПАУЗА ==");
inline constexpr auto kPauseResume = Cp1251("[1] ПРОДОЛЖИТЬ");
inline constexpr auto kPauseWeapons = Cp1251("[2] ОРУЖИЕ: ВКЛ/ВЫКЛ");
inline constexpr auto kPauseHud = Cp1251("[3] ИНТЕРФЕЙС: ЧИСТЫЙ/ИНФО");
inline constexpr auto kPauseRestart = Cp1251("[4] ПЕРЕЗАПУСК УРОВНЯ");
inline constexpr auto kPauseQuit = Cp1251("[5] ВЫХОД В WINDOWS");

// The death panel.
inline constexpr auto kDeathPanelText = Cp1251("ВЫ ПОГИБЛИ! НАЖМИТЕ [R]");
