// The level file's layout: the magic and versions, the size of every block, the offset of every header
// field, and the limits its values must keep. The loader, the level writer and the level tools read them here.
// Multi-byte fields are little-endian; blocks follow each other without gaps in the order below.
#pragma once

#include <cstdint>

#include "world/world.h"

inline constexpr char kLevelMagicText[] = "TKLN";
inline constexpr char kLevelMagic[4] = {kLevelMagicText[0], kLevelMagicText[1], kLevelMagicText[2],
                                        kLevelMagicText[3]};
constexpr int32_t kLevelFirstVersion = 1;
constexpr int32_t kLevelLastVersion = 5;
constexpr int32_t kLevelPortalsSince = 2;   // the portal block; entity positions in whole world units
constexpr int32_t kLevelScriptSince = 4;    // eventCount, textCount, scriptFlags, events and texts
constexpr int32_t kLevelLightingSince = 5;  // lightCount, reserved, lighting header, lights and lightmap

// The smallest version that holds a level with lighting, a script or portals (each of them optional).
constexpr int32_t SmallestLevelVersion(bool lighting, bool script, bool portals) {
  return lighting  ? kLevelLightingSince
         : script  ? kLevelScriptSince
         : portals ? kLevelPortalsSince
                   : kLevelFirstVersion;
}

// Block sizes, in file order.
constexpr int32_t kLevelHeaderBytes = 38;
constexpr int32_t kLevelGridBytes = kCellCount;
constexpr int32_t kLevelEntityBytes = 24;  // per entity
constexpr int32_t kLevelPortalBytes = 42;  // per portal
constexpr int32_t kLevelEventBytes = 16;   // per script event
constexpr int32_t kLevelTextBytes = 96;    // per text entry
constexpr int32_t kLevelLightingHeaderBytes = 32;
constexpr int32_t kLevelLightBytes = 40;  // per light
constexpr int32_t kLevelLightmapBytes = 4 * kCellCount;

// Header field offsets (u16 unless noted).
constexpr int32_t kLevelHeaderMagicAt = 0;  // 4 bytes
constexpr int32_t kLevelHeaderVersionAt = 4;
constexpr int32_t kLevelHeaderWidthAt = 6;
constexpr int32_t kLevelHeaderHeightAt = 8;
constexpr int32_t kLevelHeaderStartXAt = 10;
constexpr int32_t kLevelHeaderStartYAt = 12;
constexpr int32_t kLevelHeaderStartAngleAt = 14;
constexpr int32_t kLevelHeaderEntityCountAt = 16;
constexpr int32_t kLevelHeaderCeilingColourAt = 18;  // u32
constexpr int32_t kLevelHeaderFloorColourAt = 22;    // u32
constexpr int32_t kLevelHeaderPortalCountAt = 26;
constexpr int32_t kLevelHeaderEventCountAt = 28;
constexpr int32_t kLevelHeaderTextCountAt = 30;
constexpr int32_t kLevelHeaderScriptFlagsAt = 32;
constexpr int32_t kLevelHeaderLightCountAt = 34;
constexpr int32_t kLevelHeaderReservedAt = 36;

// Limits of the values (the counts' limits are the tables' capacities: kMaxEntities, kMaxPortals, ...). The
// rule table (world/level_rules.h) names which rule keeps which.
constexpr int32_t kMaxLevelPathChars = 258;  // a resolved path: 259 bytes with its NUL
constexpr int32_t kMaxCellCode = 15;
constexpr int32_t kWorldExtent = kGridSize * kCellSize;  // positions run 0..2047
constexpr int32_t kMaxEntityScale = 1048576;             // 16.0 in 16.16
constexpr int32_t kVersion1PositionShift = 16;           // version 1 keeps entity positions in 16.16
constexpr uint32_t kLevelColourMask = 0xFFFFFF;          // colours are 0x00RRGGBB; a colour word's top byte
                                                         // is ignored in the header and refused elsewhere
constexpr uint32_t kScriptFlagAutostart = 1;             // the only scriptFlags bit

// ---- The script's tables and values ----

constexpr int32_t kMaxScriptEvents = 128;
constexpr int32_t kMaxTexts = 32;
constexpr int32_t kTextCapacity = 96;     // bytes of a text entry, NUL included
constexpr uint8_t kFirstTextByte = 0x20;  // the bytes below are control bytes, and only the line break is allowed
constexpr uint8_t kTextLineBreak = 0x0A;  // breaks a caption's line

// The script opcodes, as level files store them.
enum ScriptOpcode : uint8_t {
  kOpEnd = 0,
  kOpWait = 1,
  kOpMoveCamera = 2,
  kOpTurnCamera = 3,
  kOpShowCaption = 4,
  kOpHideCaption = 5,
  kOpSoundCue = 6,
  kOpFade = 7,
  kOpChangeLevel = 8,
};
constexpr uint8_t kLastOpcode = kOpChangeLevel;

// Each opcode's name in messages and level sources, indexed by opcode.
inline constexpr const char* kOpcodeNames[kLastOpcode + 1] = {
    "end", "wait", "move camera", "turn camera", "show caption", "hide caption", "sound", "fade", "change level",
};
constexpr uint32_t kMaxSceneFade = 16;      // fade level of a black screen
constexpr uint32_t kMaxScriptTicks = 3600;  // longest wait, move, turn, caption or fade
constexpr uint32_t kLastSceneTick = 65535;  // an event's time plus its duration may not pass this

// ---- The lighting block's values ----

constexpr int32_t kMaxLevelLights = 13;  // light slots 1..13

// The lighting modes, in the order L cycles through them.
enum LightingMode : int32_t {
  kLightingOff = 0,      // depth shading
  kLightingBaked = 1,    // the per-cell lightmap
  kLightingDynamic = 2,  // lightmap, point lights and the flashlight
};
constexpr int32_t kLightingModeCount = 3;

// LightSource::type values.
constexpr int32_t kLightTypeStatic = 0;  // animated but never evaluated
constexpr int32_t kLightTypeSteady = 1;
constexpr int32_t kLightTypeFlash = 3;  // made only by the weapons; decays and switches itself off
constexpr int32_t kLightTypePulse = 4;

// LightSource::flags bits.
constexpr int32_t kLightFlagActive = 1;       // a light without it is ignored by everything
constexpr int32_t kLightFlagLineOfSight = 2;  // lights only what it can see through the grid
constexpr int32_t kLightFlagFlicker = 4;
constexpr int32_t kLightFlagsAll = kLightFlagActive | kLightFlagLineOfSight | kLightFlagFlicker;

// The limits of a level's lighting words.
constexpr int32_t kMaxLightLevel = 255;  // ambient, flashlight and light intensities
constexpr int32_t kMinFlashlightRange = 32;
constexpr int32_t kMaxFlashlightRange = 2048;
constexpr int32_t kMinFlashlightCone = 1;
constexpr int32_t kMaxFlashlightCone = 96;
constexpr int32_t kMaxLightRadius = 2048;  // at least 1
