// The editor's command layer: every edit is one command line on the model. The window issues the same lines
// as a batch script, so both go through one parser and one set of checks, and undo and redo replay the
// snapshots the commands record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/edit/command_words.h"
#include "tools/edit/edit_model.h"
#include "tools/edit/live_view.h"

// One command of the table: how it is written and what it does. The help text and the man page are made
// from this table.
struct EditCommandInfo {
  const char* name;  // the leading words: "cell", "entity add"
  const char* arguments;
  const char* help;
};
const EditCommandInfo& EditCommand(int index);  // 0 .. kEditCommandCount - 1
extern const int kEditCommandCount;

struct EditSession {
  EditorModel model;
  LiveView view;             // started by the first `view`
  std::string lastViewPath;  // the PNG the last `view` wrote
  // A batch writes nothing until its last line has run: files go to FILE.part and are renamed at the end.
  bool holdWrites = false;
  std::vector<std::pair<std::string, std::string>> heldWrites;  // (part file, final path)
  std::vector<std::string> heldBackups;  // final paths whose file there is kept as FILE.bak when written
};

struct CommandResult {
  bool ok = true;
  std::string output;  // lines for standard output, each ending in '\n'
  std::string error;   // one line, without the command's location, when not ok
  int exitCode = 0;    // what a batch ends with when not ok: 2, or 3 for `check` finding an error
};

// Runs one line ("# comment" and blank lines do nothing), split into words by SplitCommandWords
// (tools/edit/command_words.h): a quote never closed or a NUL byte in a word refuses the line.
CommandResult RunEditCommand(EditSession& session, const std::string& line);

// Runs a script: one command per line. Prints output to out; a bad line is reported to err as
// "SCRIPT:LINE: message" and the batch stops there (exit code 2) with every held write dropped. 0 when all
// lines ran and their files were written.
int RunEditBatch(EditSession& session, const std::string& scriptPath, std::FILE* out, std::FILE* err);

// The entity the level source's reader makes of key=value pairs ("sprite=13", "kind=enemy", ...) standing at
// (x, y) over base (its keys kept where the pairs do not replace them); false with the reader's reason.
bool EntityWithKeys(const EntityRecord* base, int32_t x, int32_t y,
                    const std::vector<std::pair<std::string, std::string>>& keys, EntityRecord& out,
                    std::string* error);

// The kinds a new entity can be given by name, "auto" first (the sprite decides) and then the level source's
// kinds, each with the sprite a new entity of that kind gets when none is named: the sprite whose zero
// behaviour word the engine reads as that kind, 0 when no sprite is (auto, inert, key, switch). `entity add`
// and the window's entity tool both take their defaults from this table.
struct EntityKindDefault {
  const char* kind;
  uint32_t sprite;
};
const std::vector<EntityKindDefault>& EntityKindDefaults();

// ---- Cell codes by name ----

// The name of each cell code, indexed by code: empty, wall, wall2.., door, open-door, pane, portal, ...; the
// codes with a meaning of their own (world/world.h) named for it, the other walls by their texture slot.
// A CODE argument is a number 0..15, one of these names, or the level source's grid character.
struct CellCodeName {
  uint8_t code;
  const char* name;
};
const std::vector<CellCodeName>& CellCodeNames();
const char* CellCodeNameOf(uint8_t code);
// The code of a CODE word; false with the reason.
bool CellCodeOfWord(const std::string& word, uint8_t* code, std::string* error);

// ---- Entity fields ----

// An entity as typed fields, the level source's keys with the reader's ranges.
struct EntityFields {
  std::string kind = "auto";  // EntityKindDefaults()'s names; "behaviour" when the word is not of a kind
  int32_t sprite = 1;
  int32_t health = 0;      // 0..255, the enemy's hit points (0: the kind's own)
  int32_t speed = 0;       // 0..255
  int32_t range = 0;       // 0..255
  uint32_t behaviour = 0;  // the whole word, as stored
};
// One field: its key and its range, for a typed input.
struct EntityFieldInfo {
  const char* key;
  int32_t low;
  int32_t high;
  const char* what;
};
const std::vector<EntityFieldInfo>& EntityFieldTable();  // sprite, health, speed, range
EntityFields EntityFieldsOf(const EntityRecord& entity);
// The command line that gives entity index these fields ("entity set 3 kind=enemy sprite=13 health=60 ...").
std::string EntitySetLine(int32_t index, const EntityFields& fields);

// Drops held writes (their part files are removed).
void DropHeldWrites(EditSession& session);
