// The save folder, the quick save, the autosave and the load, with their messages.
#include "app/save_slots.h"

#include <cstdio>
#include <cstring>

#include "app/engine.h"
#include "game/game_text.h"
#include "platform/platform.h"

namespace {

// The message line's word or two for each refusal, by SaveRefusal.
const char* RefusalWord(SaveRefusal refusal) {
  // There is no default, so a compiler that checks enum switches can point out a new refusal
  // without a word. Field and level-rule faults share the last return's general word; their detail
  // goes to the problem report. The strings must end in NUL, since LoadSaveShown prints the result
  // with %s.
  switch (refusal) {
    case SaveRefusal::kNoFolder: return kReasonNoFolder.data();
    case SaveRefusal::kMissing: return kReasonMissing.data();
    case SaveRefusal::kDirectory: return kReasonDirectory.data();
    case SaveRefusal::kUnreadable: return kReasonUnreadable.data();
    case SaveRefusal::kEmpty: return kReasonEmpty.data();
    case SaveRefusal::kMagic: return kReasonMagic.data();
    case SaveRefusal::kVersion: return kReasonVersion.data();
    case SaveRefusal::kTruncated: return kReasonTruncated.data();
    case SaveRefusal::kSize: return kReasonSize.data();
    case SaveRefusal::kChecksum: return kReasonChecksum.data();
    case SaveRefusal::kOtherContent: return kReasonOtherContent.data();
    case SaveRefusal::kNone:
    case SaveRefusal::kField:
    case SaveRefusal::kLevelRule: break;
  }
  return kReasonBadData.data();
}

// "." and ".." hold no separator but mean folders, so they count as paths, as does anything with a
// ':' such as "C:quick".
bool IsSaveName(const char* text) {
  return std::strpbrk(text, "/\\:") == nullptr && text[0] != '\0' && std::strcmp(text, ".") != 0 &&
         std::strcmp(text, "..") != 0;
}

// The lengths are compared first because a - b would wrap for a text shorter than end. Case
// counts: "x.SAV" does not end with ".sav".
bool EndsWith(const char* text, const char* end) {
  const size_t a = std::strlen(text);
  const size_t b = std::strlen(end);
  return a >= b && std::memcmp(text + a - b, end, b) == 0;
}

}  // namespace

bool UseSaveFolder(SaveSlots& slots, const char* folder) {
  // Saving is turned off before any check, so each early return leaves it off with no earlier
  // folder behind.
  slots.enabled = 0;
  slots.folder[0] = '\0';
  if (folder == nullptr || folder[0] == '\0') return false;
  const size_t length = std::strlen(folder);
  const char last = folder[length - 1];
  const bool separated = last == '/' || last == '\\';
  // The sum is the length with the separator; it must stay below the capacity to leave room for
  // the NUL. "saves" needs 5 + 1 characters and the NUL, 7 bytes.
  if (length + (separated ? 0 : 1) >= sizeof slots.folder) return false;
  std::snprintf(slots.folder, sizeof slots.folder, "%s%s", folder, separated ? "" : "/");
  slots.enabled = 1;
  return true;
}

bool UseUserSaveFolder(SaveSlots& slots) {
  char folder[kPathCapacity];
  if (!platform::UserSaveFolder(folder, sizeof folder)) {
    slots.enabled = 0;
    slots.folder[0] = '\0';
    return false;
  }
  return UseSaveFolder(slots, folder);
}

bool SaveFilePath(const SaveSlots& slots, const char* nameOrPath, char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (nameOrPath == nullptr || nameOrPath[0] == '\0') return false;
  int length = 0;
  if (IsSaveName(nameOrPath)) {
    // Only a name needs the folder; a path still works with saving off.
    if (slots.enabled == 0) return false;
    // The folder already ends in its separator, so "saves/" and "quick" give "saves/quick.sav".
    length = std::snprintf(out, outSize, "%s%s%s", slots.folder, nameOrPath,
                           EndsWith(nameOrPath, kSaveExtension) ? "" : kSaveExtension);
  } else {
    length = std::snprintf(out, outSize, "%s", nameOrPath);
  }
  // snprintf returns the length it wanted, so a result of outSize or more was cut. A cut path
  // could name another file, so it is dropped.
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

int32_t WriteSave(Engine& engine, const char* name) {
  SaveSlots& slots = engine.saves;
  char path[kPathCapacity];
  if (!SaveFilePath(slots, name, path, sizeof path)) return 0;
  SaveContent content;
  DigestSaveContent(engine.game.world, content);
  // The encoder fills kSaveFileBytes of a buffer that loading also uses; its spare last byte is
  // not written.
  const size_t size = EncodeSave(content, engine.clock.ticksRun, engine.game, slots.bytes);
  return platform::WriteFileReplacing(path, slots.bytes, size) ? 1 : 0;
}

int32_t ReadAndInstallSave(Engine& engine, const char* nameOrPath) {
  SaveSlots& slots = engine.saves;
  SaveFault& fault = slots.lastFault;
  // Clears the last load's reason, so a load that succeeds leaves kNone.
  fault = SaveFault{};
  char path[kPathCapacity];
  if (!SaveFilePath(slots, nameOrPath, path, sizeof path)) {
    fault.refusal = slots.enabled == 0 ? SaveRefusal::kNoFolder : SaveRefusal::kMissing;
    return 0;
  }
  platform::File file;
  if (!platform::OpenContentFile(path, &file)) {
    fault.refusal = file.isDirectory ? SaveRefusal::kDirectory : SaveRefusal::kMissing;
    return 0;
  }
  size_t size = 0;
  // A read may return less than asked, so reading goes on until the end or a full buffer. A longer
  // file stops at kSaveFileBytes + 1, enough for DecodeSave to see the wrong size.
  for (;;) {
    const int64_t got = platform::ReadFile(file, slots.bytes + size, sizeof slots.bytes - size);
    if (got < 0) {
      platform::CloseFile(file);
      fault.refusal = SaveRefusal::kUnreadable;
      return 0;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size == sizeof slots.bytes) break;
  }
  platform::CloseFile(file);
  // Both checks touch only staging and fault, so they must come before the install for a refusal
  // to leave play as it was.
  if (DecodeSave(slots.bytes, size, slots.staging, fault) == 0) return 0;
  if (CheckSaveContent(slots.staging, fault) == 0) return 0;
  InstallSave(engine.game, slots.staging);
  // The tick count lives in the engine's clock, outside the GameState that InstallSave receives.
  engine.clock.ticksRun = slots.staging.ticksRun;
  return 1;
}

void QuickSave(Engine& engine) {
  char path[kPathCapacity];
  if (WriteSave(engine, kQuickSaveName) != 0) {
    // Shown after the write, so the file holds the message line as it was before this notice.
    ShowMessage(engine.game.message, kSavedMessage);
    return;
  }
  ShowMessage(engine.game.message, kSaveFailedMessage);
  char line[kPathCapacity + 64];
  // WriteSave gives one result for both failures; building the path again tells a failed write
  // from a missing folder.
  if (SaveFilePath(engine.saves, kQuickSaveName, path, sizeof path)) {
    std::snprintf(line, sizeof line, "cannot write the save %s; the one before stays", path);
  } else {
    std::snprintf(line, sizeof line, "cannot save: no save folder (neither XDG_DATA_HOME nor HOME is set)");
  }
  platform::ReportProblem(line);
}

int32_t LoadSaveShown(Engine& engine, const char* nameOrPath) {
  if (ReadAndInstallSave(engine, nameOrPath) != 0) {
    // This must follow the install, which replaces the message line with the saved one.
    ShowMessage(engine.game.message, kLoadedMessage);
    return 1;
  }
  const SaveFault& fault = engine.saves.lastFault;
  char text[kMessageCapacity];
  std::snprintf(text, sizeof text, "%s%s", kLoadRefusedMessage.text, RefusalWord(fault.refusal));
  ShowMessage(engine.game.message, text, kLoadRefusedMessage.ticks, kLoadRefusedMessage.colour);
  char reason[400];
  char path[kPathCapacity];
  // On failure path was left empty, so the report falls back to the text as given.
  if (!SaveFilePath(engine.saves, nameOrPath, path, sizeof path))
    std::snprintf(path, sizeof path, "%s", nameOrPath);
  FormatSaveFault(fault, reason, sizeof reason);
  char line[kPathCapacity + 440];
  std::snprintf(line, sizeof line, "save %s refused: %s", path, reason);
  platform::ReportProblem(line);
  return 0;
}

void Autosave(Engine& engine) {
  // Unlike the quick save, this stays silent both with saving off and on success.
  if (engine.saves.enabled == 0 || WriteSave(engine, kAutosaveName) != 0) return;
  ShowMessage(engine.game.message, kSaveFailedMessage);
  char path[kPathCapacity];
  SaveFilePath(engine.saves, kAutosaveName, path, sizeof path);
  char line[kPathCapacity + 64];
  std::snprintf(line, sizeof line, "cannot write the autosave %s; the one before stays", path);
  platform::ReportProblem(line);
}

bool CarryOutSaveEffects(Engine& engine, const EffectsCarriedOut& done) {
  // Saving comes before loading, so when both are asked for at once the load reads the quick save
  // just written.
  if (done.autosave) Autosave(engine);
  if (done.save) QuickSave(engine);
  return done.load && LoadSaveShown(engine, kQuickSaveName) != 0;
}
