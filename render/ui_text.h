// The on-screen texts the renderer draws itself (the cutscene hint, the pause panel), written as readable UTF-8
// and turned into Windows-1251 bytes at compile time. Use .data() for the zero-terminated string.
#pragma once

#include "world/text1251.h"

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
