// The sound effects a player hears, once: each effect's name, its WAV file under the sound folder, its
// priority (a new sound takes the voice of the lowest priority when none is free, and a full request table
// drops the lowest first) and its range (world units: beyond it the effect is not heard).
#pragma once

#include <cstdint>

enum class SoundId : uint8_t {
  kKnifeSwing = 0,
  kKnifeHit,
  kPistol,
  kShotgun,
  kDryFire,
  kDoorOpen,
  kDoorClose,
  kSwitch,
  kPickupHealth,
  kPickupAmmo,
  kPickupKey,
  kEnemyWake,
  kEnemyHurt,
  kEnemyDie,
  kBarrelExplode,
  kPlayerHurt,
  kPlayerDie,
  kPortal,
};
constexpr int32_t kSoundEffectCount = 18;

struct SoundEffectRow {
  SoundId id;
  const char* name;      // as the README and the reports name it
  const char* fileName;  // under the sound folder; a level's own sounds folder may hold a file of this name
  int32_t priority;      // higher wins a voice
  int32_t range;         // world units
};

// clang-format off
inline constexpr SoundEffectRow kSoundEffects[kSoundEffectCount] = {
    {SoundId::kKnifeSwing,    "knife swing",    "knife_swing.wav",   30,  640},
    {SoundId::kKnifeHit,      "knife hit",      "knife_hit.wav",     40,  640},
    {SoundId::kPistol,        "pistol shot",    "pistol.wav",        60, 1536},
    {SoundId::kShotgun,       "shotgun shot",   "shotgun.wav",       70, 2048},
    {SoundId::kDryFire,       "dry fire",       "dry_fire.wav",      20,  512},
    {SoundId::kDoorOpen,      "door opening",   "door_open.wav",     50, 1024},
    {SoundId::kDoorClose,     "door closing",   "door_close.wav",    50, 1024},
    {SoundId::kSwitch,        "switch",         "switch.wav",        50,  768},
    {SoundId::kPickupHealth,  "health pickup",  "pickup_health.wav", 55,  512},
    {SoundId::kPickupAmmo,    "ammo pickup",    "pickup_ammo.wav",   55,  512},
    {SoundId::kPickupKey,     "key pickup",     "pickup_key.wav",    65,  512},
    {SoundId::kEnemyWake,     "enemy waking",   "enemy_wake.wav",    45, 1280},
    {SoundId::kEnemyHurt,     "enemy hurt",     "enemy_hurt.wav",    35, 1024},
    {SoundId::kEnemyDie,      "enemy dying",    "enemy_die.wav",     60, 1280},
    {SoundId::kBarrelExplode, "barrel explosion", "explosion.wav",   80, 2048},
    {SoundId::kPlayerHurt,    "player hurt",    "player_hurt.wav",   75,  512},
    {SoundId::kPlayerDie,     "player dying",   "player_die.wav",    90,  512},
    {SoundId::kPortal,        "portal",         "portal.wav",        85,  512},
};
// clang-format on

inline const SoundEffectRow& SoundEffect(SoundId id) { return kSoundEffects[static_cast<int32_t>(id)]; }
