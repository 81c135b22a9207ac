// The messages the game shows on the message line, written as readable UTF-8 and turned into Windows-1251
// bytes at compile time, each with the ticks and colour it is shown with.
#pragma once

#include "game/messages.h"
#include "world/text1251.h"

inline constexpr auto kMessageDoorOpened = Cp1251("ДВЕРЬ ОТКРЫТА");
inline constexpr auto kMessageDoorClosed = Cp1251("ДВЕРЬ ЗАКРЫТА");
inline constexpr auto kMessageHealth = Cp1251("АПТЕЧКА +25 ЗДОРОВЬЯ");
inline constexpr auto kMessageAmmo = Cp1251("БОЕПРИПАСЫ +20 ПАТРОНОВ");
inline constexpr auto kMessageKey = Cp1251("ПОЛУЧЕН КЛЮЧ");
inline constexpr auto kMessageSwitchOn = Cp1251("ПЕРЕКЛЮЧАТЕЛЬ: ВКЛ");
inline constexpr auto kMessageSwitchOff = Cp1251("ПЕРЕКЛЮЧАТЕЛЬ: ВЫКЛ");
inline constexpr auto kMessageBarrelExploded = Cp1251("ВЗРЫВ БОЧКИ!");
// Before the name of the log a problem went to, when the player has no standard error to see it on.
inline constexpr auto kMessageProblemLogged = Cp1251("ОШИБКА: ");
inline constexpr int32_t kProblemLoggedTicks = 300;
inline constexpr uint32_t kProblemLoggedColour = 0xFF4444;

inline constexpr auto kMessageSaved = Cp1251("ИГРА СОХРАНЕНА");
inline constexpr auto kMessageLoaded = Cp1251("ИГРА ЗАГРУЖЕНА");
inline constexpr auto kMessageSaveRefused = Cp1251("СЕЙЧАС СОХРАНИТЬ НЕЛЬЗЯ");
inline constexpr auto kMessageSaveFailed = Cp1251("СОХРАНЕНИЕ НЕ ЗАПИСАНО");
// A refused load: the lead-in, then one of the reasons below.
inline constexpr auto kMessageLoadRefused = Cp1251("НЕ ЗАГРУЖЕНО: ");
inline constexpr auto kReasonNoFolder = Cp1251("НЕТ ПАПКИ");
inline constexpr auto kReasonMissing = Cp1251("НЕТ ФАЙЛА");
inline constexpr auto kReasonDirectory = Cp1251("ЭТО ПАПКА");
inline constexpr auto kReasonUnreadable = Cp1251("ОШИБКА ЧТЕНИЯ");
inline constexpr auto kReasonEmpty = Cp1251("ПУСТОЙ ФАЙЛ");
inline constexpr auto kReasonMagic = Cp1251("НЕ СОХРАНЕНИЕ");
inline constexpr auto kReasonVersion = Cp1251("ДРУГАЯ ВЕРСИЯ");
inline constexpr auto kReasonTruncated = Cp1251("ФАЙЛ ОБРЕЗАН");
inline constexpr auto kReasonSize = Cp1251("НЕВЕРНЫЙ РАЗМЕР");
inline constexpr auto kReasonChecksum = Cp1251("ФАЙЛ ПОВРЕЖДЁН");
inline constexpr auto kReasonBadData = Cp1251("НЕВЕРНЫЕ ДАННЫЕ");
inline constexpr auto kReasonOtherContent = Cp1251("ДРУГИЕ ФАЙЛЫ");

inline constexpr GameMessage kDoorOpenedMessage{kMessageDoorOpened.data(), 50, 0x00FF00};
inline constexpr GameMessage kDoorClosedMessage{kMessageDoorClosed.data(), 50, 0xFFFF00};
inline constexpr GameMessage kHealthMessage{kMessageHealth.data(), 75, 0x00FF00};
inline constexpr GameMessage kAmmoMessage{kMessageAmmo.data(), 75, 0xFFFF00};
inline constexpr GameMessage kKeyMessage{kMessageKey.data(), 90, 0x00FFFF};
inline constexpr GameMessage kSwitchOnMessage{kMessageSwitchOn.data(), 60, 0x00FF00};
inline constexpr GameMessage kSwitchOffMessage{kMessageSwitchOff.data(), 60, 0xFFFF00};
inline constexpr GameMessage kBarrelExplodedMessage{kMessageBarrelExploded.data(), 60, 0xFFA020};
inline constexpr GameMessage kSavedMessage{kMessageSaved.data(), 90, 0x00FF00};
inline constexpr GameMessage kLoadedMessage{kMessageLoaded.data(), 90, 0x00FF00};
inline constexpr GameMessage kSaveRefusedMessage{kMessageSaveRefused.data(), 90, 0xFFFF00};
inline constexpr GameMessage kSaveFailedMessage{kMessageSaveFailed.data(), 120, 0xFF4040};
inline constexpr GameMessage kLoadRefusedMessage{kMessageLoadRefused.data(), 120, 0xFF4040};
