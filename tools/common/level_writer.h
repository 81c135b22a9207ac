// The level writer the tools and tests share: any version 1..5, every header field and block set field by
// field, with knobs to break each rule (count overrides, raw header values, extra or missing bytes at the end).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "light/lighting.h"
#include "world/level_format.h"
#include "world/world.h"

struct LevelBuilder {
  char magic[4] = {kLevelMagic[0], kLevelMagic[1], kLevelMagic[2], kLevelMagic[3]};
  uint16_t version = kLevelLastVersion;
  uint16_t width = kGridSize;
  uint16_t height = kGridSize;
  uint16_t startX = static_cast<uint16_t>(kBuiltInStartCellX);  // the built-in level's start pose
  uint16_t startY = static_cast<uint16_t>(kBuiltInStartCellY);
  uint16_t startAngle = static_cast<uint16_t>(kBuiltInStartAngle);
  uint32_t ceilingColour = 0x383838;
  uint32_t floorColour = 0x222222;
  uint16_t scriptFlags = 0;
  uint16_t reserved = 0;
  // Header counts; when unset, the size of the block's list. Blocks are written only for the versions that
  // have them, whatever the header says.
  std::optional<uint16_t> entityCount, portalCount, eventCount, textCount, lightCount;

  uint8_t grid[kLevelGridBytes] = {};
  std::vector<EntityRecord> entities;
  std::vector<PortalRecord> portals;
  std::vector<ScriptEvent> events;
  std::vector<std::array<char, kLevelTextBytes>> texts;
  LightingHeader lighting;
  std::vector<LightSource> lights;
  std::vector<uint32_t> lightmap = std::vector<uint32_t>(kCellCount, kDefaultLightmapColour);

  int32_t sizeDelta = 0;  // > 0: that many zero bytes appended; < 0: that many bytes cut from the end

  LevelBuilder() { WallRing(); }

  void WallRing() {
    for (int i = 0; i < 32; ++i) {
      Cell(i, 0) = 1;
      Cell(i, 31) = 1;
      Cell(0, i) = 1;
      Cell(31, i) = 1;
    }
  }
  uint8_t& Cell(int x, int y) { return grid[y * 32 + x]; }

  EntityRecord& AddEntity(int32_t x, int32_t y, uint32_t sprite, int32_t scale = 0, uint32_t behaviour = 0) {
    EntityRecord e;
    e.x = x;
    e.y = y;
    e.sprite = sprite;
    e.scale = scale;
    e.distanceSq = 0xDEADBEEF;  // any value; the engine never uses it
    e.behaviour = behaviour;
    entities.push_back(e);
    return entities.back();
  }

  PortalRecord& AddPortal(uint8_t cellX, uint8_t cellY, const char* name, uint16_t destX, uint16_t destY,
                          uint16_t destAngle, uint8_t fade) {
    PortalRecord p;
    p.cellX = cellX;
    p.cellY = cellY;
    std::memcpy(p.fileName, name, std::min<size_t>(std::strlen(name), sizeof p.fileName));
    p.destX = destX;
    p.destY = destY;
    p.destAngle = destAngle;
    p.fade = fade;
    p.unused = 0x5A;
    portals.push_back(p);
    return portals.back();
  }

  ScriptEvent& AddEvent(uint16_t time, uint8_t opcode, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                        uint8_t flag = 0) {
    ScriptEvent e;
    e.time = time;
    e.opcode = opcode;
    e.flag = flag;
    e.paramA = a;
    e.paramB = b;
    e.paramC = c;
    events.push_back(e);
    return events.back();
  }

  // A text entry from bytes (cut to 96; no NUL is added when the text fills all 96 bytes).
  std::array<char, kLevelTextBytes>& AddText(const std::string& text) {
    std::array<char, kLevelTextBytes> entry{};
    std::memcpy(entry.data(), text.data(), std::min<size_t>(text.size(), entry.size()));
    texts.push_back(entry);
    return texts.back();
  }

  LightSource& AddLight(int32_t x, int32_t y, int32_t radius, int32_t intensity, int32_t type, int32_t flags,
                        uint32_t colour) {
    LightSource l;
    l.x = x;
    l.y = y;
    l.radius = radius;
    l.baseIntensity = intensity;
    l.intensity = intensity;
    l.type = type;
    l.flags = flags;
    l.colour = colour;
    l.decay = 7;
    l.spare = 0x1234;
    lights.push_back(l);
    return lights.back();
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out;
    auto u16 = [&](uint16_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto raw = [&](const void* data, size_t size) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      out.insert(out.end(), bytes, bytes + size);
    };
    auto count = [](const std::optional<uint16_t>& given, size_t actual) {
      return given.has_value() ? *given : static_cast<uint16_t>(actual);
    };

    out.resize(kLevelHeaderBytes);
    auto at16 = [&](int32_t offset, uint16_t v) {
      out[static_cast<size_t>(offset)] = static_cast<uint8_t>(v);
      out[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto at32 = [&](int32_t offset, uint32_t v) {
      for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(offset) + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(out.data() + kLevelHeaderMagicAt, magic, sizeof magic);
    at16(kLevelHeaderVersionAt, version);
    at16(kLevelHeaderWidthAt, width);
    at16(kLevelHeaderHeightAt, height);
    at16(kLevelHeaderStartXAt, startX);
    at16(kLevelHeaderStartYAt, startY);
    at16(kLevelHeaderStartAngleAt, startAngle);
    at16(kLevelHeaderEntityCountAt, count(entityCount, entities.size()));
    at32(kLevelHeaderCeilingColourAt, ceilingColour);
    at32(kLevelHeaderFloorColourAt, floorColour);
    at16(kLevelHeaderPortalCountAt, count(portalCount, portals.size()));
    at16(kLevelHeaderEventCountAt, count(eventCount, events.size()));
    at16(kLevelHeaderTextCountAt, count(textCount, texts.size()));
    at16(kLevelHeaderScriptFlagsAt, scriptFlags);
    at16(kLevelHeaderLightCountAt, count(lightCount, lights.size()));
    at16(kLevelHeaderReservedAt, reserved);

    raw(grid, sizeof grid);
    for (const EntityRecord& e : entities) {
      u32(static_cast<uint32_t>(e.x));
      u32(static_cast<uint32_t>(e.y));
      u32(e.sprite);
      u32(static_cast<uint32_t>(e.scale));
      u32(e.distanceSq);
      u32(e.behaviour);
    }
    if (version >= kLevelPortalsSince) {
      for (const PortalRecord& p : portals) {
        out.push_back(p.cellX);
        out.push_back(p.cellY);
        raw(p.fileName, sizeof p.fileName);
        u16(p.destX);
        u16(p.destY);
        u16(p.destAngle);
        out.push_back(p.fade);
        out.push_back(p.unused);
      }
    }
    if (version >= kLevelScriptSince) {
      for (const ScriptEvent& e : events) {
        u16(e.time);
        out.push_back(e.opcode);
        out.push_back(e.flag);
        u32(e.paramA);
        u32(e.paramB);
        u32(e.paramC);
      }
      for (const auto& t : texts) raw(t.data(), t.size());
    }
    if (version >= kLevelLightingSince) {
      const int32_t words[8] = {lighting.mode,
                                lighting.ambient,
                                lighting.flashlightOn,
                                lighting.flashlightRange,
                                lighting.flashlightIntensity,
                                lighting.flashlightCone,
                                lighting.marker,
                                lighting.reserved};
      for (int32_t w : words) u32(static_cast<uint32_t>(w));
      for (const LightSource& l : lights) {
        const int32_t lw[10] = {l.x,         l.y,    l.radius, l.baseIntensity,
                                l.intensity, l.type, l.flags,  static_cast<int32_t>(l.colour),
                                l.decay,     l.spare};
        for (int32_t w : lw) u32(static_cast<uint32_t>(w));
      }
      for (uint32_t c : lightmap) u32(c);
    }
    if (sizeDelta > 0) out.insert(out.end(), static_cast<size_t>(sizeDelta), 0);
    if (sizeDelta < 0) {
      // erase, not resize: it can only shrink (resize to a wrapped size would grow, and GCC 12 at -O3 warns
      // about that path with a false stringop-overflow).
      const size_t cut = std::min(out.size(), static_cast<size_t>(-static_cast<int64_t>(sizeDelta)));
      out.erase(out.end() - static_cast<std::ptrdiff_t>(cut), out.end());
    }
    return out;
  }

  // Writes the file; returns false when it cannot be written.
  bool WriteTo(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }
};

// Replaces a text entry with text (cut to 96 bytes; no NUL when it fills them all).
inline void SetText(std::array<char, kLevelTextBytes>& entry, const std::string& text) {
  entry = {};
  std::copy_n(text.begin(), std::min<size_t>(text.size(), entry.size()), entry.begin());
}

// Replaces a portal's file-name field with name (cut to 32 bytes; no NUL when it fills them all).
inline void SetFileName(PortalRecord& portal, const std::string& name) {
  std::memset(portal.fileName, 0, sizeof portal.fileName);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), sizeof portal.fileName), portal.fileName);
}

// A version-5 level that uses every block: walls, a door, a pane, a portal cell; four entities; two portals
// (one on the portal cell, one on an open door); a ten-event script with a caption and a sound; two lights.
inline LevelBuilder FullLevel() {
  LevelBuilder b;
  b.version = 5;
  b.startX = 2;
  b.startY = 3;
  b.startAngle = 64;
  b.ceilingColour = 0xAB102030;
  b.floorColour = 0xFF405060;
  b.Cell(5, 5) = 1;
  b.Cell(6, 5) = 6;
  b.Cell(7, 7) = 5;
  b.Cell(10, 10) = 10;
  b.Cell(12, 12) = 8;
  b.Cell(20, 20) = 15;

  b.AddEntity(100, 100, 13);
  b.AddEntity(200, 300, 14, 65536);
  b.AddEntity(400, 400, 15, 1048576);
  b.AddEntity(2047, 0, 11, 0, 0x03050A01);

  b.AddPortal(10, 10, "level2.dat", 3, 4, 128, 1);
  b.AddPortal(6, 5, "Other.DAT", 31, 31, 511, 0);

  b.AddText("Hello\nworld");
  b.AddText("door.wav");
  b.AddEvent(0, 4, 0, 60);         // 0 caption 0 for 60 ticks
  b.AddEvent(0, 6, 1, 0, 0, 1);    // 1 loop door.wav
  b.AddEvent(0, 2, 160, 224, 30);  // 2 camera to the centre of (2, 3)
  b.AddEvent(30, 3, 128, 10);      // 3 turn
  b.AddEvent(40, 7, 16, 20);       // 4 fade to black
  b.AddEvent(60, 1, 10);           // 5 wait
  b.AddEvent(70, 5);               // 6 hide caption
  b.AddEvent(80, 6, 0xFFFFFFFF);   // 7 stop the sound
  b.AddEvent(90, 8, 0);            // 8 change level through portal 0
  b.AddEvent(100, 0);              // 9 end
  b.scriptFlags = 1;

  b.lighting.mode = 2;
  b.lighting.ambient = 30;
  b.lighting.flashlightOn = 0;
  b.lighting.flashlightRange = 500;
  b.lighting.flashlightIntensity = 200;
  b.lighting.flashlightCone = 30;
  b.AddLight(300, 300, 256, 200, 1, 3, 0xFFCC88);
  b.AddLight(600, 900, 128, 150, 4, 5, 0x00FF00);
  for (uint32_t i = 0; i < 1024; ++i) b.lightmap[i] = (i * 2654435761u) & 0xFFFFFFu;
  return b;
}
