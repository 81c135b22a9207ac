// The on-screen texts of the pause panel and the message line, written as readable UTF-8 and turned into
// Windows-1251 bytes at compile time. Use .data() for the zero-terminated string.
#pragma once

#include "render/text1251.h"

// The pause panel, top to bottom.
inline constexpr auto kPauseTitle = Cp1251("== ПАУЗА ==");
inline constexpr auto kPauseResume = Cp1251("[1] ПРОДОЛЖИТЬ");
inline constexpr auto kPauseWeapons = Cp1251("[2] ОРУЖИЕ: ВКЛ/ВЫКЛ");
inline constexpr auto kPauseHud = Cp1251("[3] ИНТЕРФЕЙС: ЧИСТЫЙ/ИНФО");
inline constexpr auto kPauseRestart = Cp1251("[4] ПЕРЕЗАПУСК УРОВНЯ");
inline constexpr auto kPauseQuit = Cp1251("[5] ВЫХОД В WINDOWS");

// Messages of the message line, with the ticks and colour each is shown with.
inline constexpr auto kMessageDoorOpened = Cp1251("ДВЕРЬ ОТКРЫТА");             // 50 ticks, 0x00FF00
inline constexpr auto kMessageDoorClosed = Cp1251("ДВЕРЬ ЗАКРЫТА");             // 50 ticks, 0xFFFF00
inline constexpr auto kMessageHealth = Cp1251("АПТЕЧКА +25 ЗДОРОВЬЯ");          // 75 ticks, 0x00FF00
inline constexpr auto kMessageAmmo = Cp1251("БОЕПРИПАСЫ +20 ПАТРОНОВ");         // 75 ticks, 0xFFFF00
inline constexpr auto kMessageKey = Cp1251("ПОЛУЧЕН КЛЮЧ");                     // 90 ticks, 0x00FFFF
inline constexpr auto kMessageSwitchOn = Cp1251("ПЕРЕКЛЮЧАТЕЛЬ: ВКЛ");          // 60 ticks, 0x00FF00
inline constexpr auto kMessageSwitchOff = Cp1251("ПЕРЕКЛЮЧАТЕЛЬ: ВЫКЛ");        // 60 ticks, 0xFFFF00
inline constexpr auto kMessageBarrelExploded = Cp1251("ВЗРЫВ БОЧКИ!");          // 60 ticks, 0xFFA020
