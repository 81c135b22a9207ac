// The editor's help text and man page, both made from the command table (edit_commands.h) and the window's
// key table, so a command or key is described in one place.
#pragma once

#include <string>

// The usage lines of tarsk-edit.
const char* EditUsage();
// The --help text after the usage: the commands of a batch script and the window's keys.
std::string EditHelpText();
// The man page tarsk-edit(1) in roff.
std::string EditManPage();

// What a key of the window does. kNone marks a line that only describes the mouse or held keys.
enum class EditKeyAction {
  kNone,
  kNew,
  kOpen,
  kSave,
  kSaveAs,
  kUndo,
  kRedo,
  kCopy,
  kCut,
  kPaste,
  kDelete,
  kTestPlay,
  kTestPlayFromCamera,
  kToolPaint,
  kToolRect,
  kToolFill,
  kToolPick,
  kToolSelect,
  kToolEntity,
  kToolPortal,
  kToolStart,
  kToolLight,
  kToolLine,
  kToolOutline,
  kRotate,
  kFlipX,
  kFlipY,
  kZoomIn,
  kZoomOut,
  kZoomReset,
  kShortcuts,
};

// The window's keys: the window binds each action to its key from this table (a key is "Ctrl+", "Shift+"
// before an SDL key name), and the help text, the man page and the menus show the same words.
struct EditKeyInfo {
  const char* keys;
  EditKeyAction action;
  const char* what;
};
extern const EditKeyInfo kEditKeys[];
extern const int kEditKeyCount;

// The key of an action ("" when it has none), for a menu item.
const char* EditKeyOf(EditKeyAction action);
