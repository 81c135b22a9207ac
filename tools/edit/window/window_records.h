// The records the editor's window is made of, each kept by the panel or step that changes it; the window
// (edit_window.cpp) gathers them. Every edit goes through EditorCommands, as a command line.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_scene.h"
#include "world/texture_atlas.h"

// The command layer as the window drives it: the session, the status line and whether the view needs a
// refresh.
struct EditorCommands {
  EditSession* session = nullptr;
  std::string status;   // the status line: the last command, or its fault
  std::string output;   // what the last command that ran printed
  bool changed = true;  // the view, the map and the problems need a refresh
};

// Runs one command line; reports its fault in the status line. True when it ran.
bool Do(EditorCommands& c, const std::string& line);

// What is selected on the map: a rectangle of cells, or one entity, portal or light.
struct Selection {
  bool rect = false;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t entity = -1;
  int32_t portal = -1;
  int32_t light = -1;
};

enum class Tool {
  kPaint,
  kRect,
  kFill,
  kPick,
  kSelect,
  kEntity,
  kPortal,
  kStart,
  kLight,
  kLightmap,
  kLightmapRect,
  kLightmapFill,
  kLine,
  kOutline
};

// The tool chosen and what it places.
struct ToolOptions {
  Tool tool = Tool::kPaint;
  int code = 1;  // the cell code painted
  int kind = 2;  // an index into EntityKinds()
  int sprite = 13;
  char portalTo[32] = "map.dat";
  int portalArrive[2] = {2, 2};  // cells
  int portalAngle = 0;           // 1/512 turns
  bool portalFade = true;
  int startAngle = 0;                   // 1/512 turns
  float brush[3] = {0.5f, 0.4f, 0.3f};  // the lightmap brush and a new light's colour
  int lightRadius = kNewLightRadius;    // world units
};

// The pictures the window draws with: the level's texture slots, the map and the 3D view.
// (made by the window back end: window_host.h).
struct WindowPictures {
  ImTextureID slots[kTextureSlots] = {};
  ImTextureID viewTexture = nullptr;
  ImTextureID mapTexture = nullptr;
  std::string slotFolder = "\x01";  // the content folder the slot textures were made for
};

// How the 3D view and the map show the level.
struct ViewLook {
  int lightingMode = -1;     // -1: the level's own
  uint32_t lightPhase = 1;   // the view's light animation counter
  bool playLights = false;   // the phase runs on, one step a frame
  bool showLightmap = true;  // the map's layers
  bool showEntities = true;
  bool showLights = true;
  bool showPortals = true;
  bool scrub = false;  // the view shows the cutscene at scrubTick
  int scrubTick = 0;
};

// Whether the key of this name (as HostKeyIndex names keys) is down, or went down in this frame.
bool KeyIsDown(const char* name);
bool KeyWasPressed(const char* name);

// A colour picker's value as a command's 0xRRGGBB, and back.
std::string HexColour(const float rgb[3]);
void ColourFloats(uint32_t c, float rgb[3]);
