// JSON summary of the engine state, one section per subsystem, with the field names the engine uses.
#include "tools/common/state_dump.h"

#include <cstdio>

#include "app/engine.h"
#include "platform/headless/headless.h"
#include "world/text1251.h"

namespace {

// A minimal JSON writer: objects and arrays with commas handled by a per-level "first" flag.
class JsonWriter {
 public:
  // Give a key inside an object and none inside an array or at the top. The writer checks neither
  // this nor that each Begin is matched by its End.
  void BeginObject(const char* key = nullptr) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }
  void Int(const char* key, int64_t value) {
    Key(key);
    out_ += std::to_string(value);
  }
  void UInt(const char* key, uint64_t value) {
    Key(key);
    out_ += std::to_string(value);
  }
  void String(const char* key, const std::string& value) {
    Key(key);
    Quote(value);
  }
  const std::string& Text() const { return out_; }

 private:
  // Key runs at the old depth, so the comma and indent belong to the enclosing level; only then
  // does the new level open with its first flag set. The 16 flags allow 15 levels of nesting, and
  // the state document uses 4 (root, lighting, lights, one light).
  void Open(const char* key, char bracket) {
    Key(key);
    out_ += bracket;
    first_[depth_ + 1] = true;
    ++depth_;
  }
  void Close(char bracket) {
    // The depth drops before the indent is written, so the closing bracket lines up with the line
    // that opened it.
    --depth_;
    out_ += '\n';
    Indent();
    out_ += bracket;
  }
  // Starts the next item: a comma unless it is the first of its level, a new line, the indent, and
  // the key when there is one. The value then follows on the same line. At depth 0 nothing is
  // separated, so the root bracket is the first character of the document.
  void Key(const char* key) {
    if (depth_ > 0) {
      if (!first_[depth_]) out_ += ',';
      first_[depth_] = false;
      out_ += '\n';
      Indent();
    }
    if (key != nullptr) {
      Quote(key);
      out_ += ": ";
    }
  }
  void Indent() { out_.append(static_cast<size_t>(depth_) * 2, ' '); }
  // Writes s as a JSON string. Valid UTF-8 passes through; a byte that does not start a valid UTF-8
  // sequence (a file name in another encoding) becomes U+FFFD, so the document stays well-formed.
  void Quote(const std::string& s) {
    out_ += '"';
    for (size_t i = 0; i < s.size();) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
        ++i;
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
        ++i;
      } else if (size_t n = Utf8SequenceLength(s, i); n != 0) {
        out_.append(s, i, n);
        i += n;
      } else {
        // Only the bad byte is consumed and the scan resumes at the next one: 0xE0 followed by 'a'
        // gives the replacement character and then a plain 'a'.
        out_ += "\\ufffd";
        ++i;
      }
    }
    out_ += '"';
  }
  // Length of the valid UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF) at s[i], or 0.
  static size_t Utf8SequenceLength(const std::string& s, size_t i) {
    // Past the end this yields 0, which lies outside each continuation range, so a sequence cut
    // off by the end of the string is refused without reading beyond it.
    const auto at = [&](size_t k) -> unsigned {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    const unsigned lead = at(0);
    if (lead < 0x80) return 1;
    size_t n = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
      n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      // A smaller second byte would encode a value below U+0800, which fits in two bytes.
      if (lead == 0xE0) low = 0xA0;
      // A larger second byte would encode a surrogate, U+D800..U+DFFF.
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      // A smaller second byte would encode a value below U+10000, which fits in three bytes.
      if (lead == 0xF0) low = 0x90;
      // A larger second byte would go past U+10FFFF.
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < n; ++k) {
      if (at(k) < 0x80 || at(k) > 0xBF) return 0;
    }
    return n;
  }
  std::string out_;
  // first_[d] stays true until something is written at depth d; Key does not look at it for depth
  // 0.
  bool first_[16] = {true};
  int depth_ = 0;
};

// Converts one of the game's Windows-1251 texts for the JSON writer, with the 512 bytes of the
// buffer as the limit for the result and its terminator.
std::string Utf8(const char* cp1251) {
  char buffer[512];
  Cp1251ToUtf8(cp1251, buffer, sizeof buffer);
  return buffer;
}

void DumpPlayer(JsonWriter& j, const PlayerState& p) {
  j.BeginObject("player");
  j.Int("x", p.x);
  j.Int("y", p.y);
  j.Int("angle", p.angle);
  j.Int("walkSpeed", p.walkSpeed);
  j.Int("runSpeed", p.runSpeed);
  j.Int("turnSpeed", p.turnSpeed);
  j.Int("radius", p.radius);
  j.Int("currentWeapon", p.currentWeapon);
  j.Int("health", p.health);
  j.Int("maxHealth", p.maxHealth);
  j.Int("ammo", p.ammo);
  j.Int("maxAmmo", p.maxAmmo);
  j.Int("score", p.score);
  j.Int("keys", p.keys);
  j.Int("fireCooldown", p.fireCooldown);
  j.Int("muzzleFlashTimer", p.muzzleFlashTimer);
  j.Int("hurtFlashTimer", p.hurtFlashTimer);
  j.Int("dead", p.dead);
  j.EndObject();
}

void DumpOptions(JsonWriter& j, const GameOptions& o) {
  j.BeginObject("options");
  j.Int("paused", o.paused);
  j.Int("weaponsEnabled", o.weaponsEnabled);
  j.Int("showWeapons", o.showWeapons);
  j.Int("crosshairShown", o.crosshairShown);
  j.Int("debugHud", o.debugHud);
  j.Int("minimapShown", o.minimapShown);
  j.EndObject();
}

void DumpMessage(JsonWriter& j, const MessageLine& m) {
  j.BeginObject("message");
  j.String("text", Utf8(m.text));
  j.Int("ticksLeft", m.ticksLeft);
  j.UInt("colour", m.colour);
  j.EndObject();
}

void DumpGrid(JsonWriter& j, const LevelGrid& grid) {
  j.BeginArray("grid");
  static const char kHex[] = "0123456789abcdef";
  for (int32_t y = 0; y < kGridSize; ++y) {
    std::string row;
    // One hex digit per cell, so a row reads like a map line: codes 0, 1 and 10 give "01a". The
    // mask keeps the index within the 16 digits, and a larger code would show its low four bits.
    for (int32_t x = 0; x < kGridSize; ++x) row += kHex[grid.cells[y * kGridSize + x] & 15];
    j.String(nullptr, row);
  }
  j.EndArray();
}

void DumpPortals(JsonWriter& j, const PortalTable& portals) {
  j.BeginArray("portals");
  // The table size bounds the loop as well as the count, so a wrong count in the state cannot lead
  // past the records.
  for (int32_t i = 0; i < portals.portalCount && i < kMaxPortals; ++i) {
    const PortalRecord& p = portals.records[i];
    // One byte longer than the field and zeroed, so the copy ends in a NUL even when the name
    // fills the field completely.
    char name[sizeof p.fileName + 1] = {};
    for (size_t k = 0; k < sizeof p.fileName && p.fileName[k] != '\0'; ++k) name[k] = p.fileName[k];
    j.BeginObject();
    j.Int("cellX", p.cellX);
    j.Int("cellY", p.cellY);
    j.String("fileName", Utf8(name));
    j.Int("destX", p.destX);
    j.Int("destY", p.destY);
    j.Int("destAngle", p.destAngle);
    j.Int("fade", p.fade);
    j.EndObject();
  }
  j.EndArray();
}

// Index i means the same entity in the records and in each state array, so both are merged into
// one object.
void DumpEntities(JsonWriter& j, const EntityTable& entities, const EntityState& states) {
  j.BeginArray("entities");
  for (int32_t i = 0; i < entities.entityCount && i < kMaxEntities; ++i) {
    const EntityRecord& e = entities.records[i];
    j.BeginObject();
    j.Int("x", e.x);
    j.Int("y", e.y);
    j.UInt("sprite", e.sprite);
    j.Int("scale", e.scale);
    j.UInt("behaviour", e.behaviour);
    j.Int("kind", states.kind[i]);
    j.Int("health", states.health[i]);
    j.Int("state", states.state[i]);
    j.Int("timer", states.timer[i]);
    j.Int("speed", states.speed[i]);
    j.Int("range", states.range[i]);
    j.EndObject();
  }
  j.EndArray();
}

void DumpTransition(JsonWriter& j, const TransitionState& t) {
  j.BeginObject("transition");
  j.Int("state", t.state);
  j.Int("fadeLevel", t.fadeLevel);
  j.String("destFile", Utf8(t.destFile));
  j.Int("destX", t.destX);
  j.Int("destY", t.destY);
  j.Int("destAngle", t.destAngle);
  j.Int("loadErrorTimer", t.loadErrorTimer);
  j.EndObject();
}

void DumpLighting(JsonWriter& j, const LightingState& lighting) {
  const LightingSettings& s = lighting.settings;
  j.BeginObject("lighting");
  j.Int("mode", s.mode);
  j.Int("ambient", s.ambient);
  j.Int("flashlightOn", s.flashlightOn);
  j.Int("flashlightRange", s.flashlightRange);
  j.Int("flashlightIntensity", s.flashlightIntensity);
  j.Int("flashlightCone", s.flashlightCone);
  j.UInt("lightAnimCounter", lighting.lightAnimCounter);
  j.BeginArray("lights");
  for (int32_t slot = 0; slot < kLightSlots; ++slot) {
    const LightSource& light = lighting.lights[slot];
    if ((light.flags & kLightFlagActive) == 0) continue;
    j.BeginObject();
    // Inactive slots are left out, so the position in the array does not tell the slot: with slots
    // 0 and 4 active, the second object says slot 4.
    j.Int("slot", slot);
    j.Int("x", light.x);
    j.Int("y", light.y);
    j.Int("radius", light.radius);
    j.Int("baseIntensity", light.baseIntensity);
    j.Int("intensity", light.intensity);
    j.Int("type", light.type);
    j.Int("flags", light.flags);
    j.UInt("colour", light.colour);
    j.Int("decay", light.decay);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
}

void DumpCutscene(JsonWriter& j, const CutsceneState& c) {
  j.BeginObject("cutscene");
  j.Int("active", c.active);
  j.Int("startRequested", c.startRequested);
  j.UInt("sceneTick", c.sceneTick);
  j.UInt("nextEvent", c.nextEvent);
  j.UInt("waitTicks", c.waitTicks);
  j.Int("captionIndex", c.captionIndex);
  j.UInt("captionEndTick", c.captionEndTick);
  j.Int("sceneFade", c.sceneFade);
  j.BeginObject("camera");
  j.Int("x", c.camera.x);
  j.Int("y", c.camera.y);
  j.Int("angle", c.camera.angle);
  j.EndObject();
  j.EndObject();
}

// Every sound started so far, in order, as the headless platform recorded it.
void DumpSounds(JsonWriter& j) {
  j.BeginArray("sounds");
  for (const headless::SoundPlay& play : headless::SoundPlays()) {
    j.BeginObject();
    j.String("path", play.path);
    j.Int("loop", play.loop ? 1 : 0);
    j.EndObject();
  }
  j.EndArray();
}

}  // namespace

// The keys are written in a fixed order, so two dumps can be compared as text. The engine is only
// read.
std::string DumpEngineState(const Engine& engine, uint64_t passes) {
  JsonWriter j;
  j.BeginObject();
  j.UInt("tick", passes);
  // Goes in without the Windows-1251 conversion the game's texts get; bytes that are not UTF-8 are
  // replaced by Quote.
  j.String("level", engine.game.world.currentLevel.path);
  DumpPlayer(j, engine.game.world.player);
  DumpOptions(j, engine.game.options);
  j.Int("running", engine.shell.running);
  DumpMessage(j, engine.game.message);
  DumpGrid(j, engine.game.world.grid);
  j.Int("moveRemainderX", engine.game.movement.moveRemainderX);
  j.Int("moveRemainderY", engine.game.movement.moveRemainderY);
  DumpPortals(j, engine.game.world.portals);
  DumpEntities(j, engine.game.world.entities, engine.game.world.entityStates);
  DumpTransition(j, engine.game.transition);
  j.Int("lastTriggerCell", engine.game.portalTrigger.lastTriggerCell);
  DumpLighting(j, engine.game.lighting);
  DumpCutscene(j, engine.game.cutscene);
  DumpSounds(j);
  j.EndObject();
  std::string text = j.Text();
  text += '\n';
  return text;
}
