// The save file: what a save holds of a level and of running play, its layout (written field by field,
// little-endian, docs/save-format.md), the pure encoder and decoder over fixed buffers, the checks a decoded
// save passes before it may be installed (the level loader's own rules among them), the content check and
// the install. A refused save changes nothing live.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/demo_format.h"
#include "game/game_state.h"

inline constexpr uint8_t kSaveMagic[8] = {'T', 'A', 'R', 'S', 'K', 'S', 'A', 'V'};
constexpr uint16_t kSaveVersion = 1;

// The header: magic, version (u16), a reserved u16 (0), the file's size in bytes (u32). The CRC-32 of every
// byte before it closes the file (u32).
constexpr size_t kSaveHeaderBytes = 8 + 2 + 2 + 4;
constexpr size_t kSaveChecksumBytes = 4;

// The sections after the header, in file order, with their sizes in bytes.
constexpr size_t kSaveContentBytes = 2 * kDemoContentSlotBytes;  // the level file, then the texture pack
constexpr size_t kSaveClockBytes = 8;                            // ticks run
constexpr size_t kSaveOptionsBytes = 5 * 4 + 1;
constexpr size_t kSaveEntityBytes = 6 * 4;  // one EntityRecord
constexpr size_t kSavePortalBytes = 2 + 32 + 3 * 2 + 2;
constexpr size_t kSavePlayerBytes = 18 * 4;
constexpr size_t kSaveWorldBytes = kCellCount + 4 + kMaxEntities * kSaveEntityBytes + 6 * kMaxEntities * 4 + 4 +
                                   kMaxPortals * kSavePortalBytes + kSavePlayerBytes + 2 * 4 + kPathCapacity +
                                   3 * 4;
constexpr size_t kSaveMotionBytes = 2 * 4 + 4;  // movement remainders, the portal trigger's cell
constexpr size_t kSaveEventBytes = 2 + 1 + 1 + 3 * 4;
constexpr size_t kSaveScriptBytes = 4 + kMaxScriptEvents * kSaveEventBytes + 4 + kMaxTexts * kTextCapacity + 4;
constexpr size_t kSaveLightBytes = 10 * 4;
constexpr size_t kSaveLightingBytes = 6 * 4 + kLightSlots * kSaveLightBytes + kCellCount * 4 + 4;
constexpr size_t kSaveCutsceneBytes = 2 * 4 + 5 * 4 + 4 + 3 * 4 + 6 * 4 + 4 * 4 + 4 * 4 + 128;
constexpr size_t kSaveTransitionBytes = 2 * 4 + 32 + 4 * 4;
constexpr size_t kSaveMessageBytes = kMessageCapacity + 4 + 4;
constexpr size_t kSaveFileBytes = kSaveHeaderBytes + kSaveContentBytes + kSaveClockBytes + kSaveOptionsBytes +
                                  kSaveWorldBytes + kSaveMotionBytes + kSaveScriptBytes + kSaveLightingBytes +
                                  kSaveCutsceneBytes + kSaveTransitionBytes + kSaveMessageBytes +
                                  kSaveChecksumBytes;

// The content a save ran on: the level file (empty path: the built-in level) and the texture pack (empty
// path: none was there, the generated textures were in use), each as a demo records it.
struct SaveContent {
  DemoContentFile level;
  DemoContentFile texturePack;
};

// A decoded save, apart from all live state.
struct SaveStaging {
  SaveContent content;
  uint64_t ticksRun = 0;
  GameOptions options;
  World world;
  MovementState movement;
  PortalTrigger portalTrigger;
  ScriptData script;
  LightingState lighting;
  CutsceneState cutscene;
  TransitionState transition;
  MessageLine message;
  // The level part rebuilt as the level loader stages it, for its rules.
  LevelStaging level;
};

// Why a save was refused.
enum class SaveRefusal : uint8_t {
  kNone = 0,
  kNoFolder,      // no save folder is known
  kMissing,       // no such file
  kDirectory,     // the path names a folder
  kUnreadable,    // the file cannot be read
  kEmpty,         // the file is empty
  kMagic,         // not a save file
  kVersion,       // a format version this program does not read
  kTruncated,     // the file ends inside a field
  kSize,          // the header's size or the file's own is not the layout's
  kChecksum,      // the CRC-32 does not match
  kField,         // a field's value is out of its range
  kLevelRule,     // the level part breaks a rule of the level loader
  kOtherContent,  // a content file differs from the one the save ran on
};

struct SaveFault {
  SaveRefusal refusal = SaveRefusal::kNone;
  const char* field = "";         // the field (kTruncated, kField) or the content file's role (kOtherContent)
  int64_t value = 0;              // the value refused, or the size found
  size_t offset = 0;              // byte offset of the field
  LevelLoadError level;           // kLevelRule
  char path[kPathCapacity] = {};  // kOtherContent: the file that differs
};

// The CRC-32 (IEEE 802.3, reflected, as zlib computes it) of size bytes.
uint32_t SaveCrc32(const uint8_t* data, size_t size);

// The content the game runs on now: the level in play (world.currentLevel.path) and the texture pack, each
// read whole for its size and hash. A file that cannot be read counts as absent.
void DigestSaveContent(const World& world, SaveContent& content);

// Writes the save of content, the tick count and every saved part of game into out (kSaveFileBytes bytes).
// Returns the number of bytes written (kSaveFileBytes).
size_t EncodeSave(const SaveContent& content, uint64_t ticksRun, const GameState& game, uint8_t* out);

// Decodes and checks size bytes of a save into staging: header, size, checksum, then every field's range and
// the level part by the level loader's rules. Returns 1 when the save may be installed, else 0 with the
// reason in fault. Writes only staging and fault.
int32_t DecodeSave(const uint8_t* data, size_t size, SaveStaging& staging, SaveFault& fault);

// Compares the staged save's content with the files here, the level file first. Returns 1 when both are the
// same, else 0 with fault naming the first file that differs (or is missing, or is there against none).
int32_t CheckSaveContent(const SaveStaging& staging, SaveFault& fault);

// Puts a checked save into play: options, world, movement, portal trigger, script, lighting, cutscene,
// transition and message line from staging; a sound stop is asked for in game.requests. The input, the
// tables of the whole run and the staging records are left alone.
void InstallSave(GameState& game, const SaveStaging& staging);

// The whole reason of a refusal in English, one line, into out (NUL-ended, cut to outSize - 1). Returns out.
const char* FormatSaveFault(const SaveFault& fault, char* out, size_t outSize);
