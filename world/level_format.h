// The level file's layout: the magic and versions, the size of every block, the offset of every header
// field, and the limits its values must keep. The loader, the level writer and the level tools read them here.
// Multi-byte fields are little-endian; blocks follow each other without gaps in the order below.
#pragma once

#include <cstdint>

#include "world/world.h"

inline constexpr char kLevelMagic[4] = {'T', 'K', 'L', 'N'};
constexpr int32_t kLevelFirstVersion = 1;
constexpr int32_t kLevelLastVersion = 5;
constexpr int32_t kLevelPortalsSince = 2;   // the portal block; entity positions in whole world units
constexpr int32_t kLevelScriptSince = 4;    // eventCount, textCount, scriptFlags, events and texts
constexpr int32_t kLevelLightingSince = 5;  // lightCount, reserved, lighting header, lights and lightmap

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

// Limits of the values (the counts' limits are the tables' capacities: kMaxEntities, kMaxPortals, ...).
constexpr int32_t kMaxCellCode = 15;
constexpr int32_t kWorldExtent = kGridSize * kCellSize;  // positions run 0..2047
constexpr int32_t kMaxEntityScale = 1048576;             // 16.0 in 16.16
constexpr int32_t kVersion1PositionShift = 16;           // version 1 keeps entity positions in 16.16
constexpr uint32_t kLevelColourMask = 0xFFFFFF;          // colours are 0x00RRGGBB; a colour word's top byte
                                                         // is ignored in the header and refused elsewhere
constexpr uint32_t kScriptFlagAutostart = 1;             // the only scriptFlags bit
