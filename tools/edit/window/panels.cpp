// The panels beside the map.
#include "tools/edit/window/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "game/level_file.h"
#include "tools/common/level_source_names.h"

namespace {

// At 60 frames a second this comes to 4 units a frame; ViewPanel multiplies it by the frame's
// time, so the speed does not depend on the frame rate.
constexpr double kCameraSpeed = 240;   // world units a second while a movement key is held
constexpr double kCameraTurn = 240;    // angle units a second
// With both speeds at 240 a second, one frame adds at most 240 * 0.05 = 12 world units and 12
// angle units, however long the frame before it took.
constexpr double kLongestStep = 0.05;  // seconds: a frame after a long wait moves no further than this

// The selected light's keys; each control sends its key as one command.
void LightProperties(EditorCommands& c, Selection& sel) {
  // sel.light must be a valid index here; PropertiesPanel checks it before calling. The controls
  // below edit local copies made afresh each frame, so the level itself changes only through the
  // commands they send.
  const LightSource& l = c.session->model.level.lights[static_cast<size_t>(sel.light)];
  const std::string set = "light set " + std::to_string(sel.light) + " ";
  ImGui::Text("light %d", sel.light);
  int pos[2] = {l.x, l.y};
  // The command goes out on Enter, so typing 128 does not first move the light to 1 and then to
  // 12. The ##l part gives the field an ImGui identity different from the entity's "at".
  if (ImGui::InputInt2("at##l", pos, ImGuiInputTextFlags_EnterReturnsTrue))
    Do(c, "light move " + std::to_string(sel.light) + " " + std::to_string(pos[0]) + " " + std::to_string(pos[1]));
  int radius = l.radius, intensity = l.baseIntensity, current = l.intensity;
  if (ImGui::SliderInt("radius", &radius, 1, 2048)) Do(c, set + "radius=" + std::to_string(radius));
  if (ImGui::SliderInt("intensity", &intensity, 0, 255)) Do(c, set + "intensity=" + std::to_string(intensity));
  if (ImGui::SliderInt("current", &current, 0, 255)) Do(c, set + "current=" + std::to_string(current));
  int type = 0;
  // Turns the stored value into a row of the name table by searching for it, so the table's order
  // need not follow the values. A type that matches no row shows as row 0.
  for (int i = 0; i < 4; ++i) type = level_source::kLightTypes[i].value == l.type ? i : type;
  const char* types[] = {level_source::kLightTypes[0].name, level_source::kLightTypes[1].name,
                         level_source::kLightTypes[2].name, level_source::kLightTypes[3].name};
  if (ImGui::Combo("type", &type, types, 4)) Do(c, set + "type=" + types[type]);
  struct Flag {
    const char* key;
    int32_t bit;
  };
  for (const Flag& f : {Flag{"active", kLightFlagActive}, Flag{"line_of_sight", kLightFlagLineOfSight},
                        Flag{"flicker", kLightFlagFlicker}}) {
    bool on = (l.flags & f.bit) != 0;
    if (ImGui::Checkbox(f.key, &on)) Do(c, set + f.key + "=" + (on ? "on" : "off"));
  }
  float rgb[3];
  ColourFloats(l.colour, rgb);
  if (ImGui::ColorEdit3("colour", rgb)) Do(c, set + "colour=" + HexColour(rgb));
  if (ImGui::Button("Delete light")) {
    Do(c, "light delete " + std::to_string(sel.light));
    // The index must go with the light: left as it was, it would name whichever light took that
    // place, or lie past the end of the list.
    sel.light = -1;
  }
}

// The selected entity as typed fields: its place, its kind (choosing one brings the kind's sprite, as
// `entity add` gives it), its sprite from the pack's pictures, and the kind's health, speed and range.
// The typed field a row of the entity field table edits; nullptr for the sprite, which has its picker.
int32_t* FieldOf(EntityFields& f, const std::string& key) {
  if (key == "health") return &f.health;
  if (key == "speed") return &f.speed;
  if (key == "range") return &f.range;
  return nullptr;
}

// f is a draft of the whole entity that lives between frames. A control changes its own part of f,
// then EntitySetLine builds one command from the full draft, so each change must be in f before
// the line is made.
void EntityProperties(EditorCommands& c, Selection& sel, EntityFields& f, const WindowPictures& pictures) {
  const EntityRecord& e = c.session->model.level.entities[static_cast<size_t>(sel.entity)];
  const std::string n = std::to_string(sel.entity);
  // Reloads the draft from the record while no control is held, which is how undo and newly
  // selected entities reach the fields. During a slider drag the reload must stop, or it would
  // overwrite the value being dragged, which is not in the level yet.
  if (!ImGui::IsAnyItemActive()) f = EntityFieldsOf(e);
  ImGui::Text("entity %d", sel.entity);
  int pos[2] = {e.x, e.y};
  if (ImGui::InputInt2("at", pos, ImGuiInputTextFlags_EnterReturnsTrue))
    Do(c, "entity move " + n + " " + std::to_string(pos[0]) + " " + std::to_string(pos[1]));
  const std::vector<EntityKindDefault>& kinds = EntityKindDefaults();
  if (ImGui::BeginCombo("kind", f.kind.c_str())) {
    for (const EntityKindDefault& k : kinds) {
      if (ImGui::Selectable(k.kind, f.kind == k.kind)) {
        f.kind = k.kind;
        // A kind whose default sprite is 0 brings none, and the entity keeps the sprite it has.
        if (k.sprite != 0) f.sprite = static_cast<int32_t>(k.sprite);
        Do(c, EntitySetLine(sel.entity, f));
      }
    }
    ImGui::EndCombo();
  }
  if (f.kind == "behaviour") ImGui::Text("behaviour word 0x%08X", f.behaviour);
  for (const EntityFieldInfo& info : EntityFieldTable()) {
    int32_t* value = FieldOf(f, info.key);
    // Skips the sprite's row, for which FieldOf gives nullptr, and shows no number sliders for the
    // kinds "auto" and "behaviour".
    if (value == nullptr || f.kind == "auto" || f.kind == "behaviour") continue;
    ImGui::SliderInt(info.key, value, info.low, info.high);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", info.what);
    // Sends one command when the slider is let go after a change, so a drag from 10 to 90 is a
    // single command and not one for each value passed.
    if (ImGui::IsItemDeactivatedAfterEdit()) Do(c, EntitySetLine(sel.entity, f));
  }
  ImGui::TextUnformatted("sprite");
  const float side = 26;
  for (int slot = 1; slot < kTextureSlots; ++slot) {
    ImGui::PushID(slot);
    // Five pictures a row, counted from slot 1: slots 1 to 5 fill the first row, and slot 6, where
    // (6 - 1) % 5 is 0, starts the second.
    if ((slot - 1) % 5 != 0) ImGui::SameLine();
    const bool chosen = slot == f.sprite;
    // The chosen sprite is marked by a wider frame, 3 pixels against 1, and clicking it again
    // sends nothing.
    if (ImGui::ImageButton(pictures.slots[slot], ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1), chosen ? 3 : 1) &&
        !chosen) {
      f.sprite = slot;
      Do(c, EntitySetLine(sel.entity, f));
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("sprite %d", slot);
    ImGui::PopID();
  }
  if (ImGui::Button("Delete entity")) {
    Do(c, "entity delete " + n);
    sel.entity = -1;
  }
}

}  // namespace

// Shows one selection, the first that is set in the order light, entity, portal, rectangle. The
// per-kind functions index the level's lists without a check of their own, so the range tests at
// the top must run before them.
void PropertiesPanel(EditorCommands& c, Selection& sel, PropertyFields& fields, const WindowPictures& pictures) {
  EditorModel& m = c.session->model;
  ImGui::Begin("Properties");
  // Commands can shorten the lists while a selection is kept between frames. With 5 entities the
  // last index is 4, so a selection of 5 is dropped here before anything reads it.
  if (sel.entity >= static_cast<int32_t>(m.level.entities.size())) sel.entity = -1;
  if (sel.portal >= static_cast<int32_t>(m.level.portals.size())) sel.portal = -1;
  if (sel.light >= static_cast<int32_t>(m.level.lights.size())) sel.light = -1;
  if (sel.light >= 0) {
    LightProperties(c, sel);
  } else if (sel.entity >= 0) {
    EntityProperties(c, sel, fields.entity, pictures);
  } else if (sel.portal >= 0) {
    const PortalRecord& p = m.level.portals[static_cast<size_t>(sel.portal)];
    // The stored name is 32 bytes and may fill them with no terminator; the 33rd byte stays zero
    // and ends the string.
    char name[33] = {};
    std::copy_n(p.fileName, 32, name);
    ImGui::Text("portal %d on cell (%d, %d)", sel.portal, p.cellX, p.cellY);
    // The fields show the portal until one is being edited; Apply sends them all.
    PortalFields& f = fields.portal;
    if (!ImGui::IsAnyItemActive()) {
      std::snprintf(f.to, sizeof f.to, "%s", name);
      f.arrive[0] = p.destX;
      f.arrive[1] = p.destY;
      f.angle = p.destAngle;
      f.fade = p.fade != 0;
    }
    ImGui::InputText("to##p", f.to, sizeof f.to);
    ImGui::InputInt2("arrive##p", f.arrive);
    ImGui::InputInt("angle##p", &f.angle);
    ImGui::Checkbox("fade##p", &f.fade);
    if (ImGui::Button("Apply")) {
      // The key and the name are quoted together so that they reach the command as one argument;
      // the numbers after them need no quotes.
      Do(c, "portal set " + std::to_string(sel.portal) + " " + QuoteArgument("to=" + std::string(f.to)) +
                " ax=" + std::to_string(f.arrive[0]) + " ay=" + std::to_string(f.arrive[1]) +
                " angle=" + std::to_string(f.angle) + " fade=" + (f.fade ? "1" : "0"));
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete portal")) {
      Do(c, "portal delete " + std::to_string(sel.portal));
      sel.portal = -1;
    }
  } else if (sel.rect) {
    ImGui::Text("cells (%d, %d) to (%d, %d)", sel.x0, sel.y0, sel.x1, sel.y1);
  } else {
    ImGui::TextUnformatted("nothing selected");
  }
  ImGui::End();
}

// Mixes two sorts of control. Those for the level's lighting send commands through Do, while the
// view's own settings are written straight to look, which is not part of the level, and so set
// c.changed themselves where the picture depends on them.
void LightingPanel(EditorCommands& c, ViewLook& look, ToolOptions& tools) {
  const LightingHeader& h = c.session->model.level.lighting;
  ImGui::Begin("Lighting");
  // The stored mode is used directly as the row of the name table, so kLightingModes must list its
  // first three rows in the order of the values 0, 1 and 2.
  int mode = h.mode;
  const char* modes[] = {level_source::kLightingModes[0].name, level_source::kLightingModes[1].name,
                         level_source::kLightingModes[2].name};
  if (ImGui::Combo("level mode", &mode, modes, 3)) Do(c, std::string("lighting mode=") + modes[mode]);
  int ambient = h.ambient, range = h.flashlightRange, intensity = h.flashlightIntensity, cone = h.flashlightCone;
  if (ImGui::SliderInt("ambient", &ambient, 0, 255)) Do(c, "lighting ambient=" + std::to_string(ambient));
  bool flashlight = h.flashlightOn != 0;
  if (ImGui::Checkbox("flashlight", &flashlight))
    Do(c, std::string("lighting flashlight=") + (flashlight ? "on" : "off"));
  if (ImGui::SliderInt("range", &range, 32, 2048)) Do(c, "lighting flashlight_range=" + std::to_string(range));
  if (ImGui::SliderInt("flashlight intensity", &intensity, 0, 255))
    Do(c, "lighting flashlight_intensity=" + std::to_string(intensity));
  if (ImGui::SliderInt("cone", &cone, 1, 96)) Do(c, "lighting flashlight_cone=" + std::to_string(cone));
  ImGui::Checkbox("show the lightmap", &look.showLightmap);
  ToolRadios(tools, ToolGroup::kLightmap);
  ImGui::SameLine();
  ImGui::ColorEdit3("##brush", tools.brush, ImGuiColorEditFlags_NoInputs);
  ImGui::Separator();
  // The view's mode starts at -1, which follows the level, while combo rows start at 0. So -1
  // shows as row 0, "the level's", and choosing row 2, "baked", stores 1.
  int viewMode = look.lightingMode + 1;
  const char* viewModes[] = {"the level's", "off", "baked", "dynamic"};
  if (ImGui::Combo("view lighting", &viewMode, viewModes, 4)) {
    look.lightingMode = viewMode - 1;
    c.changed = true;
  }
  int phase = static_cast<int>(look.lightPhase);
  if (ImGui::SliderInt("phase", &phase, 0, 1023)) {
    look.lightPhase = static_cast<uint32_t>(phase);
    c.changed = true;
  }
  ImGui::SameLine();
  if (ImGui::Button(look.playLights ? "Pause" : "Play")) look.playLights = !look.playLights;
  ImGui::End();
}

// Returns true in the frame Test-play is pressed and starts nothing itself; acting on it is left
// to the caller.
bool CutscenePanel(EditorCommands& c, ViewLook& look, CutsceneFields& fields) {
  const LevelBuilder& l = c.session->model.level;
  ImGui::Begin("Cutscene");
  bool autostart = (l.scriptFlags & kScriptFlagAutostart) != 0;
  if (ImGui::Checkbox("autostart", &autostart))
    Do(c, std::string("cutscene autostart ") + (autostart ? "on" : "off"));
  // Finds the latest event time without relying on the events' order. The tick slider runs 60
  // ticks past it: events at 100 and 40 give a range of 0 to 160, and a level with no events gives
  // 0 to 60.
  uint32_t last = 0;
  for (const ScriptEvent& e : l.events) last = std::max<uint32_t>(last, e.time);
  ImGui::SameLine();
  const bool testPlay = ImGui::Button("Test-play");
  ImGui::Checkbox("view at tick", &look.scrub);
  ImGui::SameLine();
  if (ImGui::SliderInt("##tick", &look.scrubTick, 0, static_cast<int>(last) + 60) || ImGui::IsItemEdited())
    c.changed = true;
  if (ImGui::IsItemDeactivatedAfterEdit() || ImGui::IsItemClicked()) c.changed = true;
  if (ImGui::TreeNodeEx("Texts", ImGuiTreeNodeFlags_DefaultOpen)) {
    for (size_t i = 0; i < l.texts.size(); ++i)
      ImGui::Text("%zu: %s", i, level_source::ToUtf8(l.texts[i].data()).c_str());
    ImGui::InputText("##text", fields.newText, sizeof fields.newText);
    ImGui::SameLine();
    if (ImGui::Button("Add text")) Do(c, "text add " + QuoteArgument(fields.newText));
    ImGui::TreePop();
  }
  if (ImGui::TreeNodeEx("Events", ImGuiTreeNodeFlags_DefaultOpen)) {
    // The rows come from a text copy made before the loop, so a delete inside it does not disturb
    // the reading. The row number doubles as the event's index in the delete command, which needs
    // ScriptText to write one line per event in the level's order.
    std::istringstream script(ScriptText(c.session->model));
    std::string row;
    for (int i = 0; std::getline(script, row); ++i) {
      ImGui::PushID(i);
      if (ImGui::SmallButton("x")) Do(c, "event delete " + std::to_string(i));
      ImGui::SameLine();
      ImGui::Text("%d: %s", i, row.c_str());
      ImGui::PopID();
    }
    ImGui::InputText("##event", fields.eventLine, sizeof fields.eventLine);
    ImGui::SameLine();
    // The line is passed on unquoted so that its words stay separate arguments, unlike a new text,
    // which is quoted to remain one.
    if (ImGui::Button("Add event")) Do(c, std::string("event add ") + fields.eventLine);
    ImGui::TreePop();
  }
  ImGui::End();
  return testPlay;
}

void TexturesPanel(EditorCommands& c, TextureFields& fields, WindowPictures& pictures, ToolOptions& tools) {
  ImGui::Begin("Textures");
  // Four slots a row, as wide as the panel lets them be (each framed by up to 3 pixels a side).
  const float side =
      std::max(16.0f, (ImGui::GetContentRegionAvail().x - 3 * ImGui::GetStyle().ItemSpacing.x) / 4 - 6);
  for (int slot = 0; slot < kTextureSlots; ++slot) {
    ImGui::PushID(slot);
    if (slot % 4 != 0) ImGui::SameLine();
    const bool chosen = slot == fields.slot;
    // One click sets both the slot an import will fill and the cell code the map paints with,
    // since a slot's number is used as its code.
    if (ImGui::ImageButton(pictures.slots[slot], ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1), chosen ? 3 : 1)) {
      fields.slot = slot;
      ChooseCode(tools, slot);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("slot %d: %s", slot, CodeLabel(slot).c_str());
    ImGui::PopID();
  }
  ImGui::InputText("PNG", fields.png, sizeof fields.png);
  if (ImGui::Button("Import into the slot") &&
      Do(c, "texture import " + std::to_string(fields.slot) + " " + QuoteArgument(fields.png))) {
    pictures.slotFolder = "\x01";  // the slot pictures are made again
  }
  ImGui::SameLine();
  if (ImGui::Button("Save the pack")) Do(c, "texture save");
  ImGui::End();
}

namespace {

// Selects a place the lists name and pans the map to it.
void GoTo(Selection& sel, ToolOptions& tools, MapState& map, int32_t cellX, int32_t cellY, int32_t entity,
          int32_t portal, int32_t light) {
  // Starts from an empty selection so that nothing chosen earlier stays beside the new place, as
  // PropertiesPanel shows only the first kind it finds.
  sel = Selection{};
  sel.entity = entity;
  sel.portal = portal;
  sel.light = light;
  // A place that names no entity, portal or light becomes a rectangle of one cell: a problem at
  // cell (5, 7) selects (5, 7) to (5, 7).
  if (entity < 0 && portal < 0 && light < 0) sel = Selection{true, cellX, cellY, cellX, cellY, -1, -1};
  tools.tool = Tool::kSelect;
  PanToCell(map, cellX, cellY);
}

// A line of a list as tall as its text wrapped to the panel's width, a prefix in its own colour before it;
// true when clicked.
bool WrappedLine(int id, const char* prefix, ImU32 prefixColour, const std::string& text, bool enabled = true) {
  ImGui::PushID(id);
  const float width = ImGui::GetContentRegionAvail().x;
  // Prefix and text are measured as one string because they are drawn as one paragraph; measuring
  // the text alone could miss a line when the prefix pushes it over the width.
  const std::string all = std::string(prefix) + text;
  const ImVec2 at = ImGui::GetCursorPos();
  const ImVec2 size = ImGui::CalcTextSize(all.c_str(), nullptr, false, width);
  // The clickable area is an unlabelled row of the measured height, and the text is then drawn
  // over it from the same starting point. The cursor saved after the row is put back at the end,
  // so the next entry begins below the row and not where the text stopped.
  const bool clicked = ImGui::Selectable("##line", false, 0, ImVec2(width, size.y));
  const ImVec2 next = ImGui::GetCursorPos();
  ImGui::SetCursorPos(at);
  ImGui::PushTextWrapPos(at.x + width);
  if (prefix[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, prefixColour);
    ImGui::TextUnformatted(prefix);
    ImGui::PopStyleColor();
    ImGui::SameLine(0, 0);
  }
  // Disabled changes only the colour. The row still reports clicks, which HistoryTab needs for
  // redoing a dimmed step.
  if (!enabled) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.c_str());
  if (!enabled) ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  ImGui::SetCursorPos(next);
  ImGui::PopID();
  return clicked;
}

void ProblemsTab(const std::vector<LevelProblem>& problems, Selection& sel, ToolOptions& tools, MapState& map) {
  if (problems.empty()) ImGui::TextUnformatted("no problems");
  for (size_t i = 0; i < problems.size(); ++i) {
    const LevelProblem& p = problems[i];
    const bool error = p.severity == ProblemSeverity::kError;
    const std::string prefix = std::string(SeverityName(p.severity)) + ": ";
    if (WrappedLine(static_cast<int>(i), prefix.c_str(),
                    error ? IM_COL32(255, 90, 90, 255) : IM_COL32(255, 200, 80, 255), p.text))
      GoTo(sel, tools, map, p.cellX, p.cellY, p.entity, p.portal, p.light);
  }
}

void HistoryTab(EditorCommands& c) {
  const std::vector<HistoryStep> steps = History(c.session->model);
  if (steps.empty()) ImGui::TextUnformatted("nothing done yet");
  // The number of steps now in effect, read before any command runs so that the loops below count
  // from a fixed value.
  const size_t done = c.session->model.undo.size();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (WrappedLine(static_cast<int>(i), steps[i].done ? "" : "- ", IM_COL32(160, 160, 160, 255), steps[i].text,
                    steps[i].done)) {
      // Up to and including the step clicked: undo the later ones, or redo the ones before it.
      for (size_t n = done; n > i + 1; --n) Do(c, "undo");
      for (size_t n = done; n < i + 1; ++n) Do(c, "redo");
    }
  }
}

void SearchTab(EditorCommands& c, Selection& sel, ToolOptions& tools, MapState& map, SearchFields& f) {
  const LevelBuilder& level = c.session->model.level;
  const char* whats[] = {"entities of kind", "portals to", "cells of code"};
  ImGui::SetNextItemWidth(150);
  ImGui::Combo("##what", &f.what, whats, 3);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(130);
  if (f.what == 0) {
    // Built once and kept, since the combo wants an array of name pointers. It holds the pointers
    // of the kind table and copies no text, and its order matches that table, so f.kind can index
    // either one.
    static const std::vector<const char*> kinds = [] {
      std::vector<const char*> names;
      for (const EntityKindDefault& d : EntityKindDefaults()) names.push_back(d.kind);
      return names;
    }();
    ImGui::Combo("##kind", &f.kind, kinds.data(), static_cast<int>(kinds.size()));
  } else if (f.what == 1) {
    ImGui::InputText("##to", f.to, sizeof f.to);
  } else {
    // The code's name is passed as the slider's format, so the slider shows the name in place of
    // the number.
    ImGui::SliderInt("##code", &f.code, 0, 15, CellCodeNameOf(static_cast<uint8_t>(f.code)));
  }
  ImGui::SameLine();
  if (ImGui::Button("Find")) {
    // Tells a search that found nothing from one not yet made, so "nothing found" does not show
    // before the first Find. The results stay as they are until Find is pressed again.
    f.searched = true;
    if (f.what == 0) {
      f.found = FindEntities(level, EntityKindDefaults()[static_cast<size_t>(f.kind)].kind);
    } else if (f.what == 1) {
      f.found = FindPortals(level, f.to);
    } else {
      f.found = FindCells(level, static_cast<uint8_t>(f.code));
    }
  }
  if (f.searched && f.found.empty()) ImGui::TextUnformatted("nothing found");
  for (size_t i = 0; i < f.found.size(); ++i) {
    const FoundPlace& p = f.found[i];
    if (WrappedLine(static_cast<int>(i), "", 0, p.text))
      GoTo(sel, tools, map, p.cellX, p.cellY, p.entity, p.portal, p.light);
  }
}

}  // namespace

void ListsPanel(EditorCommands& c, const std::vector<LevelProblem>& problems, Selection& sel, ToolOptions& tools,
                MapState& map, SearchFields& search) {
  ImGui::Begin("Problems");
  if (ImGui::BeginTabBar("lists")) {
    // ImGui takes the tab's identity from the part after ### alone, so the tab stays open when the
    // count in its title changes, as from 3 to 4.
    const std::string problemsTab = "Problems (" + std::to_string(problems.size()) + ")###problems";
    if (ImGui::BeginTabItem(problemsTab.c_str())) {
      ImGui::BeginChild("problems");
      ProblemsTab(problems, sel, tools, map);
      ImGui::EndChild();
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("History")) {
      ImGui::BeginChild("history");
      HistoryTab(c);
      ImGui::EndChild();
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Search")) {
      SearchTab(c, sel, tools, map, search);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

void ViewPanel(EditorCommands& c, const Selection& sel, const WindowPictures& pictures, CameraKeys& keys) {
  EditorModel& m = c.session->model;
  ImGui::Begin("3D view");
  const ImVec2 area = ImGui::GetContentRegionAvail();
  // Three times the size is used only if it fits with 30 pixels left for the buttons below;
  // otherwise the scale is 2, even in a panel smaller than that.
  const float scale = area.x >= 3 * kScreenWidth && area.y >= 3 * kScreenHeight + 30 ? 3.0f : 2.0f;
  ImGui::Image(pictures.viewTexture, ImVec2(kScreenWidth * scale, kScreenHeight * scale));
  // Must be read right after the image, because ImGui answers for the item drawn last. It decides
  // whether the movement keys below are listened to.
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::Button("Look from start")) {
    // A cell is 64 world units wide and 32 reaches its centre: start cell 5 gives 5 * 64 + 32 =
    // 352.
    Do(c, "camera " + std::to_string(m.level.startX * 64 + 32) + " " + std::to_string(m.level.startY * 64 + 32) +
              " " + std::to_string(m.level.startAngle));
  }
  ImGui::SameLine();
  if (ImGui::Button("Look from selection")) {
    // Takes the entity's own point, else the centre of the portal's cell, else the centre of the
    // rectangle's first corner cell. If none is selected x stays -1 and no command is sent.
    int32_t x = -1, y = -1;
    if (sel.entity >= 0) {
      x = m.level.entities[static_cast<size_t>(sel.entity)].x;
      y = m.level.entities[static_cast<size_t>(sel.entity)].y;
    } else if (sel.portal >= 0) {
      x = m.level.portals[static_cast<size_t>(sel.portal)].cellX * 64 + 32;
      y = m.level.portals[static_cast<size_t>(sel.portal)].cellY * 64 + 32;
    } else if (sel.rect) {
      x = sel.x0 * 64 + 32;
      y = sel.y0 * 64 + 32;
    }
    if (x >= 0)
      Do(c, "camera " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(m.camera.angle));
  }
  ImGui::Text("camera %d %d, angle %d", m.camera.x, m.camera.y, m.camera.angle);
  if (hovered) {
    const auto down = [](const char* key, const char* arrow) {
      // Gives 1 or 0, so the differences below are -1, 0 or 1, and opposite keys held together
      // cancel out.
      return static_cast<int>(KeyIsDown(key) || KeyIsDown(arrow));
    };
    const int forward = down("W", "Up") - down("S", "Down");
    const int turn = down("D", "Right") - down("A", "Left");
    const double dt = std::min<double>(ImGui::GetIO().DeltaTime, kLongestStep);
    // Camera positions are whole units, so the fraction is carried to the next frame. At 144
    // frames a second each frame adds about 1.67: the first moves 1 and keeps 0.67, the second
    // reaches 2.33, moves 2 and keeps 0.33. Without the carry, movement would be slower at high
    // frame rates.
    keys.forward += forward * kCameraSpeed * dt;
    keys.turn += turn * kCameraTurn * dt;
    const int32_t step = static_cast<int32_t>(keys.forward), spin = static_cast<int32_t>(keys.turn);
    keys.forward -= step;
    keys.turn -= spin;
    if (step != 0 || spin != 0) {
      const int32_t angle = (m.camera.angle + spin) & kAngleMask;
      // A full turn is 512 angle units. Angle 128 is a quarter turn, where the cosine is 0 and the
      // sine 1, so a step of 4 adds 4 to y and nothing to x.
      const double a = angle * 6.283185307179586 / 512.0;
      const int32_t nx = m.camera.x + static_cast<int32_t>(std::lround(std::cos(a) * step));
      const int32_t ny = m.camera.y + static_cast<int32_t>(std::lround(std::sin(a) * step));
      // Slide along walls as the game does: each axis on its own.
      int32_t x = m.camera.x, y = m.camera.y;
      if (CameraMayStand(m.level, nx, y)) x = nx;
      // Tested from the x just settled, not the old one, so the point accepted last is the very
      // point the camera moves to.
      if (CameraMayStand(m.level, x, ny)) y = ny;
      RunEditCommand(*c.session,
                     "camera " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(angle));
    }
    if (forward != 0 || turn != 0) c.changed = true;  // frames go on while a key is held
  } else {
    // Drops the carried fractions when the mouse leaves the picture, so the next movement starts
    // from zero.
    keys = CameraKeys{};
  }
  ImGui::End();
}

// The path is both input and result, and the listing is worked out from it again on each call. A
// path to a folder lists that folder; otherwise its parent is listed and the last part is kept as
// the file name, so "maps/one.png" lists maps with one.png marked. Returns true only when a file
// is double-clicked.
bool BrowseFolder(char* path, size_t capacity, const std::vector<std::string>& extensions) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path typed = path;
  const bool isFolder = !typed.empty() && fs::is_directory(typed, error);
  fs::path folder = isFolder ? typed : typed.parent_path();
  const std::string name = isFolder ? "" : typed.filename().string();
  std::vector<std::string> folders, files;
  // An empty folder part means the current directory. The error code forms do not throw for file
  // system errors, so a folder that is missing or cannot be read ends the loop and shows an empty
  // list.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry.empty() || entry[0] == '.') continue;
    std::error_code ignored;
    const std::string ext = it->path().extension().string();
    if (it->is_directory(ignored)) {
      folders.push_back(entry);
    } else if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
      files.push_back(entry);
    }
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  const auto set = [&](const fs::path& p) { std::snprintf(path, capacity, "%s", p.string().c_str()); };
  bool chosen = false;
  ImGui::TextDisabled("in %s", folder.empty() ? "." : folder.string().c_str());
  ImGui::BeginChild("folder", ImVec2(420, 200), true);
  // The name is joined on again, so moving between folders keeps the file name typed. Normalising
  // works on the text alone: "maps/levels" goes up to "maps", and ".." goes up to "../..".
  if (ImGui::Selectable("../")) set((folder.empty() ? fs::path("..") : (folder / "..").lexically_normal()) / name);
  for (const std::string& f : folders) {
    if (ImGui::Selectable((f + "/").c_str())) set(folder / f / name);
  }
  for (const std::string& f : files) {
    if (ImGui::Selectable(f.c_str(), f == name, ImGuiSelectableFlags_AllowDoubleClick)) {
      set(folder / f);
      // The flag above makes the row report the second click as well. A single click only fills in
      // the path; the second one also ends the choice.
      chosen = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
  }
  ImGui::EndChild();
  return chosen;
}

bool RecoverDialog(EditorCommands& c, RecoverState& recover) {
  // The request is cleared once the popup is opened, or it would be opened again every frame after
  // an answer.
  if (recover.ask) {
    ImGui::OpenPopup("Recover unsaved work");
    recover.ask = false;
  }
  bool recovered = false;
  if (ImGui::BeginPopupModal("Recover unsaved work", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted("The editor ended with unsaved changes. Autosaved:");
    for (const AutosaveEntry& e : recover.found) {
      char when[32] = "";
      const std::time_t t = static_cast<std::time_t>(e.savedAt);
      if (const std::tm* local = std::localtime(&t); local != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
      ImGui::BulletText("%s, %s", e.levelPath.empty() ? "(a level never saved)" : e.levelPath.c_str(), when);
    }
    // In the dialog's first frame the keys are ignored, so a press that was meant for the window
    // before it does not answer the question. The buttons stand first in each condition below so
    // that they are drawn whatever the keys do.
    const bool appearing = ImGui::IsWindowAppearing();
    const bool yes = ImGui::Button("Recover (Enter)") || (!appearing && KeyWasPressed("Return"));
    ImGui::SameLine();
    const bool discard = ImGui::Button("Discard (D)") || (!appearing && KeyWasPressed("D"));
    ImGui::SameLine();
    const bool later = ImGui::Button("Later (Esc)") || (!appearing && KeyWasPressed("Escape"));
    if (yes && !recover.found.empty()) {
      std::string why;
      // Only the first entry of the list is taken. If it fails, the reason goes to the status line
      // and no autosave is discarded.
      if (RecoverAutosave(c.session->model, recover.found.front(), &why)) {
        c.status = "recovered " + recover.found.front().file;
        c.changed = true;
        recovered = true;
        // The older ones stay for the next start; the one taken is this session's own now.
      } else {
        c.status = "cannot recover: " + why;
      }
    } else if (discard) {
      for (const AutosaveEntry& e : recover.found) DiscardAutosave(e);
      c.status = "autosaves discarded";
    }
    // Each of the three answers closes the dialog and empties the list in memory, a failed
    // recovery too. Only Discard calls DiscardAutosave; Later leaves the autosaves as they are.
    if (yes || discard || later) {
      recover.found.clear();
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  return recovered;
}
