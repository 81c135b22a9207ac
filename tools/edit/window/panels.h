// The panels beside the map: the selection's properties, the lighting, the cutscene, the textures, the
// problems and the 3D view. Each takes the records it reads and changes, and edits through commands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_files.h"
#include "tools/edit/edit_model.h"
#include "tools/edit/window/map_panel.h"
#include "tools/edit/window/window_records.h"

// What the Properties panel is typing: an entity's keys, a portal's fields (shown from the portal until one is
// being edited; Apply sends them all).
struct PortalFields {
  char to[32] = "";
  int arrive[2] = {0, 0};  // cells
  int angle = 0;           // 1/512 turns
  bool fade = false;
};
struct PropertyFields {
  EntityFields entity;  // shown from the entity until one is being edited
  PortalFields portal;
};

// What the Cutscene panel is typing.
struct CutsceneFields {
  char eventLine[96] = "0 wait 10";
  char newText[256] = "";
};

// What the Textures panel imports, and into which slot.
struct TextureFields {
  int slot = 1;
  char png[512] = "";
};

// The selection's properties: an entity's typed fields, a portal's or a light's keys, or the rectangle's cells.
void PropertiesPanel(EditorCommands& c, Selection& sel, PropertyFields& fields, const WindowPictures& pictures);

// The level's lighting header, the lightmap's painting tools, and how the view shows it: the mode and the
// animation phase.
void LightingPanel(EditorCommands& c, ViewLook& look, ToolOptions& tools);

// The texts, the script as a list of events with the script's text, and the scrubber. True when its
// Test-play button was pressed.
bool CutscenePanel(EditorCommands& c, ViewLook& look, CutsceneFields& fields);

// The pack's slots, an import of a 128x128 PNG into one of them, and the pack saved beside the level. A click
// on a slot chooses it for the import and its code for painting.
void TexturesPanel(EditorCommands& c, TextureFields& fields, WindowPictures& pictures, ToolOptions& tools);

// What the Search tab looks for and what it found.
struct SearchFields {
  int what = 0;  // 0: entities of a kind, 1: portals to a file, 2: cells of a code
  int kind = 0;  // an index into EntityKindDefaults()
  char to[64] = "*";
  int code = 1;
  bool searched = false;
  std::vector<FoundPlace> found;
};

// The lists under the map, as tabs: the problems of the level (each with its severity, wrapped to the panel's
// width), the undo history, and the search. A click on a problem or a search result selects its place (the
// entity, portal or light it is about, else its cell) and pans the map there; a click on a step of the history
// undoes or redoes up to it.
void ListsPanel(EditorCommands& c, const std::vector<LevelProblem>& problems, Selection& sel, ToolOptions& tools,
                MapState& map, SearchFields& search);

// The camera's movement still owed by the keys: a frame moves it by its speed times the frame's time, and the
// part of a world unit or angle unit left over is carried to the next frame.
struct CameraKeys {
  double forward = 0;  // world units
  double turn = 0;     // 1/512 turns
};

// The live 3D view, its camera buttons and the camera's keys while the pointer is over it.
void ViewPanel(EditorCommands& c, const Selection& sel, const WindowPictures& pictures, CameraKeys& keys);

// Lists the folder of the path in the File dialog's field (the path itself when it names a folder): "..", its
// folders, then its files whose names end in one of extensions. A click on a folder goes into it, keeping the
// file name typed; a click on a file puts it in the field. True when a file was double-clicked (as good as OK).
bool BrowseFolder(char* path, size_t capacity, const std::vector<std::string>& extensions);

// The autosaves a crash or a kill left behind, found at start, and whether the question about them is open.
struct RecoverState {
  std::vector<AutosaveEntry> found;
  bool ask = false;
};

// Offers the autosaves found at start: Recover (Enter) opens the newest as the level, unsaved; Discard (D)
// removes them; Later (Esc) keeps them for the next start. True when a level was recovered.
bool RecoverDialog(EditorCommands& c, RecoverState& recover);
