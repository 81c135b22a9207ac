// The editor's files beside the level: the previous version kept on a save (FILE.bak), the autosave of
// unsaved work in the user's state folder and its recovery, and prefab files (a rectangle of cells with the
// entities, portals and lights standing in it, placed again turned or mirrored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/edit/edit_model.h"

// ---- Saving over a file ----

// Writes bytes as the whole file at path; a file already there is first kept as path + ".bak" (replacing an
// older .bak). Neither file is ever left half written. False with the reason.
bool WriteKeepingBackup(const std::string& path, const std::string& bytes, std::string* error);
// The backup a save keeps: path + ".bak".
std::string BackupPathOf(const std::string& path);

// ---- Autosave ----

// The folder autosaves go to: $XDG_STATE_HOME/tarsk/autosave/ (when set and absolute), else
// ~/.local/state/tarsk/autosave/ (%LOCALAPPDATA%\tarsk\autosave\ on Windows). "" when there is none.
std::string AutosaveFolder();

// Writes the unsaved level's source to this session's autosave file in folder ("" = AutosaveFolder()), made on
// the first call (model.autosavePath) and overwritten by the later ones. While the level is not dirty nothing
// is written and an earlier autosave is removed. The window calls it every minute. False with the reason when it
// cannot write.
bool WriteAutosave(EditorModel& model, std::string* error, const std::string& folder = "");

// An autosave found at start: the file, the level it was made from ("" for one never saved) and when.
struct AutosaveEntry {
  std::string file;
  std::string levelPath;
  int64_t savedAt = 0;  // seconds since 1970
};
// The autosaves in folder ("" = AutosaveFolder()) other than this session's own, newest first: what a crash
// or a kill left behind.
std::vector<AutosaveEntry> ListAutosaves(const EditorModel& model, const std::string& folder = "");
// Opens an autosave as the level: its path and content folder those of the level it was made from, dirty, and
// the autosave adopted as this session's own (so a save or a clean quit removes it). False with the reason;
// the model is then unchanged.
bool RecoverAutosave(EditorModel& model, const AutosaveEntry& entry, std::string* error);
// Removes this session's autosave (after a quit without unsaved changes, or when the changes are discarded;
// save, new and open remove it themselves).
void RemoveAutosave(EditorModel& model);
// Removes one autosave found at start (the designer declined it).
void DiscardAutosave(const AutosaveEntry& entry);

// ---- Prefabs ----

// A prefab file as text (docs/prefab-format.md): the clip's cells, entities, portals and lights.
std::string PrefabText(const GridClip& clip);
// Reads a prefab file's text; false with a one-line reason ("line N: ...") when it is damaged.
bool ReadPrefab(const std::string& text, GridClip& clip, std::string* error);
