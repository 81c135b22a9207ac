// Help and man page of tarsk-edit from the command and key tables.
#include "tools/edit/edit_docs.h"

#include <iterator>
#include <sstream>

#include "tarsk_version.h"
#include "tools/edit/edit_commands.h"

// Builds what a user reads about the editor: the usage lines, the --help text and the roff man
// page. The two long texts walk the same command table, through EditCommand, and the key table
// below, so a new row shows up in both without a second edit. They differ in how a row is set: the
// help breaks its lines itself with Wrapped, while the man page escapes its text with Roff and
// leaves the filling to the man formatter. EditKeyOf reads the key table the other way round, from
// an action to its key.
const EditKeyInfo kEditKeys[] = {
    {"Ctrl+N", EditKeyAction::kNew, "start a new level"},
    {"Ctrl+O", EditKeyAction::kOpen, "open a level"},
    {"Ctrl+S", EditKeyAction::kSave, "save the level's source"},
    {"Ctrl+Shift+S", EditKeyAction::kSaveAs, "save it under another name"},
    {"Ctrl+Z", EditKeyAction::kUndo, "undo"},
    {"Ctrl+Y", EditKeyAction::kRedo, "redo"},
    {"Ctrl+C", EditKeyAction::kCopy, "copy the selected rectangle with what stands in it"},
    {"Ctrl+X", EditKeyAction::kCut, "cut the selected rectangle"},
    {"Ctrl+V", EditKeyAction::kPaste, "paste at the selected rectangle, or at the cell painted last"},
    {"Delete", EditKeyAction::kDelete, "remove the selected entity or portal, or empty the selected rectangle"},
    {"F5", EditKeyAction::kTestPlay, "test-play the level in the game from its start"},
    {"Shift+F5", EditKeyAction::kTestPlayFromCamera, "test-play from the camera's cell"},
    {"B", EditKeyAction::kToolPaint, "the paint tool"},
    {"R", EditKeyAction::kToolRect, "the rectangle tool"},
    {"F", EditKeyAction::kToolFill, "the fill tool"},
    {"I", EditKeyAction::kToolPick, "the pick tool (eyedropper)"},
    {"V", EditKeyAction::kToolSelect, "the select and move tool"},
    {"E", EditKeyAction::kToolEntity, "the entity tool"},
    {"O", EditKeyAction::kToolPortal, "the portal tool"},
    {"T", EditKeyAction::kToolStart, "the set-start tool"},
    {"L", EditKeyAction::kToolLight, "the light tool"},
    {"N", EditKeyAction::kToolLine, "the line tool"},
    {"Shift+R", EditKeyAction::kToolOutline, "the outline rectangle tool"},
    {"Ctrl+R", EditKeyAction::kRotate, "turn the selected rectangle a quarter turn clockwise"},
    {"Ctrl+H", EditKeyAction::kFlipX, "mirror the selected rectangle left to right"},
    {"Ctrl+Shift+H", EditKeyAction::kFlipY, "mirror the selected rectangle top to bottom"},
    {"=", EditKeyAction::kZoomIn, "zoom the map in"},
    {"-", EditKeyAction::kZoomOut, "zoom the map out"},
    {"0", EditKeyAction::kZoomReset, "the map's first zoom and pan"},
    {"F1", EditKeyAction::kShortcuts, "show every key"},
    {"W A S D, arrows", EditKeyAction::kNone, "move and turn the camera while the mouse is over the 3D view"},
    {"Ctrl+click in the map", EditKeyAction::kNone, "put the camera there"},
    {"mouse wheel, right drag", EditKeyAction::kNone, "zoom and pan the map"},
};
// Taken from the array itself, so adding or removing a row needs no count to be changed by hand.
const int kEditKeyCount = static_cast<int>(std::size(kEditKeys));

namespace {
// How a command's arguments are measured, for the help and the man page.
constexpr const char* kUnits =
    "Cells are a column and a row 0..31, positions world units (64 a cell), angles 1/512 turns, and the keys "
    "those of the level source (docs/level-format.md). A word in double quotes may hold blanks, with \\\" for "
    "a quote, \\\\ for a backslash and \\n for a line break; a line whose quote is never closed is refused.";

// text broken into lines of at most 100 characters, each after indent.
std::string Wrapped(const std::string& text, const std::string& indent) {
  // Splitting at white space drops the line breaks and runs of blanks of text, so only the width
  // decides where a line ends. Empty text gives an empty string, without a lone indent.
  std::string out, line;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    // The 1 is the blank before the word. With an indent of 6 and 90 characters on the line, a
    // word of 3 makes 100 and stays, and one of 4 makes 101 and starts a new line. The test for an
    // empty line lets a word wider than the limit stand alone instead of putting a blank line
    // before it.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 100) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still waiting
  // here.
  if (!line.empty()) out += indent + line + "\n";
  return out;
}
}  // namespace

const char* EditKeyOf(EditKeyAction action) {
  for (const EditKeyInfo& k : kEditKeys) {
    // Several rows carry kNone for the mouse and the held keys; without the second test, asking
    // for kNone would give the first of them, "W A S D, arrows". If an action had two rows, the
    // upper one would win.
    if (k.action == action && action != EditKeyAction::kNone) return k.keys;
  }
  return "";
}

const char* EditUsage() {
  return "usage: tarsk-edit [LEVEL]\n"
         "       tarsk-edit --batch SCRIPT [LEVEL]\n"
         "       tarsk-edit --help | -h | --version\n";
}

std::string EditHelpText() {
  // The leading line break sets this apart from the usage lines, which are printed before it.
  std::string s =
      "\nA level editor whose 3D view is the engine's own (tarsk --preview). LEVEL is a level source (.toml)\n"
      "or a level file (.dat). With --batch, the commands of SCRIPT run without a window, one per line (#\n"
      "starts a comment); a bad line is reported as SCRIPT:LINE: message and stops the batch with exit\n"
      "status 2 (3 for a check that finds an error), and nothing is written then.\n";
  s += Wrapped(kUnits, "") + "\nCommands:\n";
  for (int i = 0; i < kEditCommandCount; ++i) {
    const EditCommandInfo& c = EditCommand(i);
    // The blank is added only when arguments follow, so a command without them has no trailing
    // blank. The arguments must be an empty string then, not null, since their first character is
    // read.
    s += std::string("  ") + c.name + (c.arguments[0] != '\0' ? " " : "") + c.arguments + "\n" +
         Wrapped(c.help, "      ");
  }
  s += "\nWindow keys:\n";
  for (int i = 0; i < kEditKeyCount; ++i)
    s += std::string("  ") + kEditKeys[i].keys + ": " + kEditKeys[i].what + "\n";
  return s;
}

namespace {
// Escapes roff's special characters in running text.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The result goes to a second string, so the backslashes put in here are not met again and
    // escaped twice: "--batch" becomes "\-\-batch". A plain "-" may be set as a typographic
    // hyphen, which would spoil an option copied from the page.
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A dot or an apostrophe at the start of a line makes roff take the line as a request and
  // swallow it. The zero-width \& in front keeps it text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}
}  // namespace

std::string EditManPage() {
  std::string s = ".TH TARSK-EDIT 1 \"\" \"tarsk " + std::string(kTarskVersion) + "\" \"User Commands\"\n";
  s += ".SH NAME\ntarsk\\-edit \\- level editor with the engine's own live 3D view\n";
  s +=
      ".SH SYNOPSIS\n.B tarsk\\-edit\n.RI [ LEVEL ]\n.br\n.B tarsk\\-edit \\-\\-batch\n.I SCRIPT\n.RI [ LEVEL ]\n";
  // Only running text goes through Roff. The requests stay outside the call, because a leading dot
  // would be escaped and printed, and each must start its own line, hence the line breaks around
  // the call.
  s += ".SH DESCRIPTION\n" +
       Roff(
           "tarsk-edit edits a level (a TOML source or a level file) on a 2D map and shows it at every change "
           "through the game's own renderer, started as tarsk --preview. Every edit is one of the commands "
           "below; the window issues them, undo and redo take them back and do them again, and --batch runs "
           "them from a script without a window. A bad line of a script is reported as SCRIPT:LINE: message; "
           "the batch stops there with exit status 2 and writes nothing.") +
       "\n";
  s += ".PP\n" + Roff(kUnits) + "\n.SH COMMANDS\n";
  for (int i = 0; i < kEditCommandCount; ++i) {
    const EditCommandInfo& c = EditCommand(i);
    // .TP takes the next line as the tag and what follows as its indented body, so the name and
    // its arguments have to stay together on the one .B line.
    s += ".TP\n.B " + Roff(c.name) + (c.arguments[0] != '\0' ? " " + Roff(c.arguments) : "") + "\n" +
         Roff(c.help) + "\n";
  }
  s += ".SH KEYS\n";
  for (int i = 0; i < kEditKeyCount; ++i) {
    s += ".TP\n.B " + Roff(kEditKeys[i].keys) + "\n" + Roff(kEditKeys[i].what) + "\n";
  }
  // The exit codes at the end are also told in the help text and in CommandResult, so a change to
  // them has to be made in each place.
  s += ".SH FILES\n" +
       Roff(
           "The window's layout is kept in $XDG_CONFIG_HOME/tarsk/tarsk-edit.ini (~/.config by default), the "
           "recent files beside it in tarsk-edit-recent.txt; nothing is written into the working folder but "
           "what a command writes. Saving over a file keeps the previous version beside it as FILE.bak. "
           "Unsaved changes are written every minute to $XDG_STATE_HOME/tarsk/autosave/ "
           "(~/.local/state/tarsk/autosave/ by default), offered again at the next start after a crash, and "
           "removed after a save or a quit without unsaved changes. Prefab files (prefab save, prefab place) "
           "are described in docs/prefab-format.md.") +
       "\n.SH EXIT STATUS\n0 on success, 2 for bad usage or a batch line that failed, 3 for a batch whose "
       "check found an error.\n";
  s += ".SH SEE ALSO\n.BR tarsk (6)\n";
  return s;
}
