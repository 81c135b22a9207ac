// The editor's window on Dear ImGui, on the system's window back end (window_host.h). Every edit goes through
// RunEditCommand; after each change and each camera move the live view asks the preview server for a frame.
#include "tools/edit/window/edit_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_docs.h"
#include "tools/edit/window/map_panel.h"
#include "tools/edit/window/panels.h"
#include "tools/edit/window/test_play.h"
#include "tools/edit/window/window_host.h"
#include "tools/edit/window/window_records.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecentFiles = 8;
constexpr int kBusyWaitMs = 15;   // between frames while something happens
constexpr int kIdleWaitMs = 250;  // between frames of an idle editor
constexpr int kBusyFrames = 4;
constexpr double kAutosaveSeconds = 60;  // unsaved changes are written this often
constexpr int kWindowWidth = 1390;       // the panels' first layout fills it
constexpr int kWindowHeight = 860;

// What goes ahead once the level's unsaved changes are saved or discarded.
enum class Replace { kNone, kQuit, kNew, kOpenDialog, kOpenFile };

// The files the window remembers, the File dialog, and what waits for the unsaved-changes question.
struct FileState {
  std::vector<std::string> recent;  // absolute paths, the latest first
  std::string iniPath, recentPath;
  char pathInput[512] = "";
  const char* pathAction = nullptr;  // the File dialog's command: "open", "save", "build", "prefab save", ...
  std::string pathTail;              // the words after FILE in its command line (" X0 Y0 X1 Y1")
  Replace pending = Replace::kNone;  // waits while the question, or the File dialog's save it led to, is open
  std::string pendingPath;           // kOpenFile's
  bool askUnsaved = false;           // the question opens in this frame
  bool quit = false;
};

// The window: each record belongs to the panel or step that changes it; the frame hands each panel its own.
struct Window {
  EditorCommands commands;
  WindowPictures pictures;
  ToolOptions tools;
  MapState map;
  Selection sel;
  ViewLook look;
  PropertyFields properties;
  CutsceneFields cutscene;
  TextureFields textures;
  FileState files;
  std::vector<TestGame> games;
  std::vector<LevelProblem> problems;
  int busyFrames = kBusyFrames;
  bool showKeys = false;    // the window of every key (F1)
  ImVec2 layoutSize{0, 0};  // the window's size the panels were last placed for
  CameraKeys camera;
  SearchFields search;
  RecoverState recover;
  double lastAutosave = 0;  // ImGui::GetTime() at the last autosave: the back end's real clock, in seconds
};

// The path of name in the user's configuration folder (made when missing); empty when there is none.
std::string ConfigFile(const char* name) {
  char path[4096];
  if (!platform::UserConfigPath(name, path, sizeof path)) return "";
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  return path;
}

void LoadRecent(FileState& f) {
  std::ifstream in(f.recentPath);
  std::string line;
  while (std::getline(in, line) && static_cast<int>(f.recent.size()) < kRecentFiles) {
    if (!line.empty()) f.recent.push_back(line);
  }
}

void RememberRecent(FileState& f, const std::string& path) {
  std::string absolute = fs::absolute(path).lexically_normal().string();
  std::erase(f.recent, absolute);
  f.recent.insert(f.recent.begin(), absolute);
  if (static_cast<int>(f.recent.size()) > kRecentFiles) f.recent.resize(kRecentFiles);
  if (f.recentPath.empty()) return;
  std::ofstream out(f.recentPath);
  for (const std::string& r : f.recent) out << r << "\n";
}

// Makes the slot textures for the level's folder; true when they were made anew.
bool MakeSlotTextures(EditSession& session, WindowPictures& p) {
  const std::string folder = LevelContentFolder(session.model);
  if (folder == p.slotFolder) return false;
  p.slotFolder = folder;
  const TextureAtlas& atlas = LevelAtlas(session.view, folder);
  std::vector<uint32_t> pixels(kTextureTexels);
  for (int s = 0; s < kTextureSlots; ++s) {
    if (p.slots[s] == nullptr) p.slots[s] = MakePicture(kTextureSize, kTextureSize, true);
    for (int i = 0; i < kTextureTexels; ++i) {
      const uint32_t c = atlas.slots[s][i] & 0xFFFFFFu;
      pixels[static_cast<size_t>(i)] = c == kTransparentColour ? 0u : (0xFF000000u | c);
    }
    UpdatePicture(p.slots[s], pixels.data(), kTextureSize, kTextureSize);
  }
  return true;
}

// Asks the live view for the frame the look gives and shows it.
void RefreshView(EditorCommands& c, const ViewLook& look, const WindowPictures& p) {
  EditSession& s = *c.session;
  ViewOptions options;
  options.lightingMode = look.lightingMode;
  options.lightPhase = look.lightPhase;
  if (look.scrub && !s.model.level.events.empty()) options.cutsceneTick = look.scrubTick;
  std::string why;
  if (RenderLiveView(s.view, s.model, options, &why)) {
    UpdatePicture(p.viewTexture, s.view.client.block->frame, kScreenWidth, kScreenHeight);
  } else {
    c.status = "view: " + why;
  }
}

void AskPath(Window& w, const char* action, const std::string& suggestion, const std::string& tail = "") {
  w.files.pathAction = action;
  w.files.pathTail = tail;
  std::snprintf(w.files.pathInput, sizeof w.files.pathInput, "%s", suggestion.c_str());
}

// Another level replaced the one shown: nothing of the old one stays selected or typed in a field.
void LevelReplaced(Window& w) {
  w.sel = Selection{};
  w.properties = PropertyFields{};
  w.cutscene = CutsceneFields{};
  w.textures = TextureFields{};
  w.search = SearchFields{};
  w.map.dragging = w.map.movingRect = false;
  w.map.lastX = w.map.lastY = -1;
  w.look.scrub = false;
  w.look.scrubTick = 0;
}

// Carries out what waited for the unsaved changes.
void RunPending(Window& w) {
  const Replace what = w.files.pending;
  w.files.pending = Replace::kNone;
  switch (what) {
    case Replace::kQuit: w.files.quit = true; break;
    case Replace::kNew:
      if (Do(w.commands, "new")) LevelReplaced(w);
      break;
    case Replace::kOpenDialog: AskPath(w, "open", w.commands.session->model.path); break;
    case Replace::kOpenFile:
      if (Do(w.commands, "open " + QuoteArgument(w.files.pendingPath))) {
        RememberRecent(w.files, w.files.pendingPath);
        LevelReplaced(w);
      }
      break;
    case Replace::kNone: break;
  }
}

// Quitting, a new level, Open and the recent files: at once while nothing is unsaved, else after the question
// Save / Discard / Cancel (UnsavedDialog).
void AskBeforeReplacing(Window& w, Replace what, const std::string& path = "") {
  w.files.pending = what;
  w.files.pendingPath = path;
  if (w.commands.session->model.dirty) {
    w.files.askUnsaved = true;
  } else {
    RunPending(w);
  }
}

// What a prefab file is named with, as the File dialog suggests and lists them.
constexpr const char* kPrefabExtension = ".prefab";

// Selects the rectangle a command says it placed ("rect X0 Y0 X1 Y1"): a turned selection, a prefab.
void SelectPlaced(const EditorCommands& c, Selection& sel) {
  Selection placed{true, 0, 0, 0, 0, -1, -1};
  if (std::sscanf(c.output.c_str(), "rect %d %d %d %d", &placed.x0, &placed.y0, &placed.x1, &placed.y1) == 4)
    sel = placed;
}

std::string RectWords(const Selection& sel) {
  return std::to_string(sel.x0) + " " + std::to_string(sel.y0) + " " + std::to_string(sel.x1) + " " +
         std::to_string(sel.y1);
}

// Turns or mirrors the selected rectangle with what stands in it; the selection follows it.
void Transform(EditorCommands& c, Selection& sel, const std::string& how) {
  if (!sel.rect) return;
  if (Do(c, how.rfind("flip", 0) == 0 ? "flip " + RectWords(sel) + how.substr(4) : "rotate " + RectWords(sel)))
    SelectPlaced(c, sel);
}

// The files the File dialog lists for its command.
std::vector<std::string> ListedFiles(const std::string& action) {
  if (action == "open") return {".toml", ".dat"};
  if (action == "save") return {".toml"};
  if (action == "build") return {".dat"};
  if (action == "prefab save" || action == "prefab place") return {kPrefabExtension};
  return {};  // a folder
}

void PathDialog(Window& w) {
  if (w.files.pathAction != nullptr) ImGui::OpenPopup("File");
  if (ImGui::BeginPopupModal("File", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s FILE:", w.files.pathAction != nullptr ? w.files.pathAction : "");
    ImGui::SetNextItemWidth(420);
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    bool enter = ImGui::InputText("##path", w.files.pathInput, sizeof w.files.pathInput,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
    const std::string action = w.files.pathAction != nullptr ? w.files.pathAction : "";
    enter = BrowseFolder(w.files.pathInput, sizeof w.files.pathInput, ListedFiles(action)) || enter;
    if ((ImGui::Button("OK") || enter) && w.files.pathAction != nullptr) {
      w.files.pathAction = nullptr;
      ImGui::CloseCurrentPopup();
      const bool done = Do(w.commands, action + " " + QuoteArgument(w.files.pathInput) + w.files.pathTail);
      if (done && (action == "open" || action == "save")) RememberRecent(w.files, w.files.pathInput);
      if (done && action == "open") LevelReplaced(w);
      if (done && action == "prefab place") SelectPlaced(w.commands, w.sel);
      // A save the unsaved-changes question asked for lets what waited go ahead.
      if (action == "save" && done) {
        RunPending(w);
      } else {
        w.files.pending = Replace::kNone;
      }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
      w.files.pathAction = nullptr;
      w.files.pending = Replace::kNone;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

std::string SourcePathOf(const EditorModel& m) {
  if (m.path.empty()) return "level.toml";
  fs::path p = m.path;
  return p.replace_extension(".toml").string();
}

void Save(Window& w, bool askName) {
  const EditorModel& m = w.commands.session->model;
  if (askName || m.path.empty() || fs::path(m.path).extension() != ".toml") {
    AskPath(w, "save", SourcePathOf(m));
  } else if (Do(w.commands, "save " + QuoteArgument(m.path))) {
    RememberRecent(w.files, m.path);
  }
}

void Copy(EditorCommands& c, const Selection& sel, bool cut) {
  if (!sel.rect) return;
  Do(c, std::string(cut ? "cut " : "copy ") + std::to_string(sel.x0) + " " + std::to_string(sel.y0) + " " +
            std::to_string(sel.x1) + " " + std::to_string(sel.y1));
}

// Pastes where the map shows the clipboard will land (PasteTarget), and selects the rectangle it placed.
void Paste(EditorCommands& c, Selection& sel, const MapState& map) {
  int32_t x = 0, y = 0;
  PasteTarget(sel, map, &x, &y);
  const GridClip& clip = c.session->model.clip;
  if (Do(c, "paste " + std::to_string(x) + " " + std::to_string(y))) {
    sel = Selection{
        true, x, y, std::min(kGridSize - 1, x + clip.width - 1), std::min(kGridSize - 1, y + clip.height - 1),
        -1,   -1};
  }
}

void DeleteSelection(EditorCommands& c, Selection& sel) {
  if (sel.entity >= 0) {
    Do(c, "entity delete " + std::to_string(sel.entity));
  } else if (sel.portal >= 0) {
    Do(c, "portal delete " + std::to_string(sel.portal));
  } else if (sel.rect) {
    Do(c, "rect " + std::to_string(sel.x0) + " " + std::to_string(sel.y0) + " " + std::to_string(sel.x1) + " " +
              std::to_string(sel.y1) + " 0");
  }
  sel.entity = sel.portal = -1;
}

void Menus(Window& w) {
  EditorModel& m = w.commands.session->model;
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("New", EditKeyOf(EditKeyAction::kNew))) AskBeforeReplacing(w, Replace::kNew);
    if (ImGui::MenuItem("Open...", EditKeyOf(EditKeyAction::kOpen))) AskBeforeReplacing(w, Replace::kOpenDialog);
    if (ImGui::MenuItem("Save", EditKeyOf(EditKeyAction::kSave))) Save(w, false);
    if (ImGui::MenuItem("Save As...", EditKeyOf(EditKeyAction::kSaveAs))) Save(w, true);
    if (ImGui::MenuItem("Build...")) AskPath(w, "build", SuggestedBuildPath(m));
    if (ImGui::MenuItem("Content folder...")) AskPath(w, "content", LevelContentFolder(m));
    if (ImGui::BeginMenu("Recent files", !w.files.recent.empty())) {
      for (const std::string& r : w.files.recent) {
        if (ImGui::MenuItem(r.c_str())) AskBeforeReplacing(w, Replace::kOpenFile, r);
      }
      ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Quit")) AskBeforeReplacing(w, Replace::kQuit);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Edit")) {
    if (ImGui::MenuItem("Undo", EditKeyOf(EditKeyAction::kUndo), false, !m.undo.empty())) Do(w.commands, "undo");
    if (ImGui::MenuItem("Redo", EditKeyOf(EditKeyAction::kRedo), false, !m.redo.empty())) Do(w.commands, "redo");
    if (ImGui::MenuItem("Cut", EditKeyOf(EditKeyAction::kCut), false, w.sel.rect)) Copy(w.commands, w.sel, true);
    if (ImGui::MenuItem("Copy", EditKeyOf(EditKeyAction::kCopy), false, w.sel.rect))
      Copy(w.commands, w.sel, false);
    if (ImGui::MenuItem("Paste", EditKeyOf(EditKeyAction::kPaste), false, m.clip.width > 0))
      Paste(w.commands, w.sel, w.map);
    if (ImGui::MenuItem("Delete", EditKeyOf(EditKeyAction::kDelete))) DeleteSelection(w.commands, w.sel);
    ImGui::Separator();
    if (ImGui::MenuItem("Rotate clockwise", EditKeyOf(EditKeyAction::kRotate), false, w.sel.rect))
      Transform(w.commands, w.sel, "rotate");
    if (ImGui::MenuItem("Flip left to right", EditKeyOf(EditKeyAction::kFlipX), false, w.sel.rect))
      Transform(w.commands, w.sel, "flip x");
    if (ImGui::MenuItem("Flip top to bottom", EditKeyOf(EditKeyAction::kFlipY), false, w.sel.rect))
      Transform(w.commands, w.sel, "flip y");
    ImGui::Separator();
    if (ImGui::MenuItem("Save the selection as a prefab...", nullptr, false, w.sel.rect))
      AskPath(w, "prefab save", std::string("selection") + kPrefabExtension, " " + RectWords(w.sel));
    if (ImGui::MenuItem("Place a prefab...")) {
      int32_t x = 0, y = 0;
      PasteTarget(w.sel, w.map, &x, &y);
      AskPath(w, "prefab place", std::string("selection") + kPrefabExtension,
              " " + std::to_string(x) + " " + std::to_string(y));
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("View")) {
    if (ImGui::MenuItem("Zoom in", EditKeyOf(EditKeyAction::kZoomIn))) ZoomMap(w.map, true);
    if (ImGui::MenuItem("Zoom out", EditKeyOf(EditKeyAction::kZoomOut))) ZoomMap(w.map, false);
    if (ImGui::MenuItem("Reset zoom and pan", EditKeyOf(EditKeyAction::kZoomReset))) ResetMapView(w.map);
    if (ImGui::MenuItem("Keys", EditKeyOf(EditKeyAction::kShortcuts))) w.showKeys = true;
    ImGui::Separator();
    ImGui::MenuItem("Show entities", nullptr, &w.look.showEntities);
    ImGui::MenuItem("Show lights", nullptr, &w.look.showLights);
    ImGui::MenuItem("Show portals", nullptr, &w.look.showPortals);
    ImGui::MenuItem("Show the lightmap", nullptr, &w.look.showLightmap);
    ImGui::Separator();
    const char* modes[] = {"Lighting: the level's", "Lighting: off", "Lighting: baked", "Lighting: dynamic"};
    for (int i = 0; i < 4; ++i) {
      if (ImGui::MenuItem(modes[i], nullptr, w.look.lightingMode == i - 1)) {
        w.look.lightingMode = i - 1;
        w.commands.changed = true;
      }
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Play")) {
    if (ImGui::MenuItem("Test-play from the start", EditKeyOf(EditKeyAction::kTestPlay)))
      TestPlay(w.commands, w.games, false);
    if (ImGui::MenuItem("Test-play from the camera", EditKeyOf(EditKeyAction::kTestPlayFromCamera)))
      TestPlay(w.commands, w.games, true);
    if (ImGui::MenuItem("Test-play the cutscene")) TestPlay(w.commands, w.games, false, true);
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

// A key of the key table as the window reads it: the modifiers and the back end's index of the key.
struct KeyBinding {
  bool ctrl = false;
  bool shift = false;
  int key = -1;
  EditKeyAction action = EditKeyAction::kNone;
};

std::vector<KeyBinding> KeyBindings() {
  std::vector<KeyBinding> bindings;
  for (int i = 0; i < kEditKeyCount; ++i) {
    if (kEditKeys[i].action == EditKeyAction::kNone) continue;
    KeyBinding b;
    b.action = kEditKeys[i].action;
    std::string keys = kEditKeys[i].keys;
    for (;;) {
      if (keys.rfind("Ctrl+", 0) == 0) {
        b.ctrl = true;
        keys.erase(0, 5);
      } else if (keys.rfind("Shift+", 0) == 0) {
        b.shift = true;
        keys.erase(0, 6);
      } else {
        break;
      }
    }
    b.key = HostKeyIndex(keys.c_str());
    bindings.push_back(b);
  }
  return bindings;
}

void RunKeyAction(Window& w, EditKeyAction action) {
  switch (action) {
    case EditKeyAction::kNew: AskBeforeReplacing(w, Replace::kNew); break;
    case EditKeyAction::kOpen: AskBeforeReplacing(w, Replace::kOpenDialog); break;
    case EditKeyAction::kSave: Save(w, false); break;
    case EditKeyAction::kSaveAs: Save(w, true); break;
    case EditKeyAction::kUndo: Do(w.commands, "undo"); break;
    case EditKeyAction::kRedo: Do(w.commands, "redo"); break;
    case EditKeyAction::kCopy: Copy(w.commands, w.sel, false); break;
    case EditKeyAction::kCut: Copy(w.commands, w.sel, true); break;
    case EditKeyAction::kPaste: Paste(w.commands, w.sel, w.map); break;
    case EditKeyAction::kDelete: DeleteSelection(w.commands, w.sel); break;
    case EditKeyAction::kTestPlay: TestPlay(w.commands, w.games, false); break;
    case EditKeyAction::kTestPlayFromCamera: TestPlay(w.commands, w.games, true); break;
    case EditKeyAction::kToolPaint: w.tools.tool = Tool::kPaint; break;
    case EditKeyAction::kToolRect: w.tools.tool = Tool::kRect; break;
    case EditKeyAction::kToolFill: w.tools.tool = Tool::kFill; break;
    case EditKeyAction::kToolPick: w.tools.tool = Tool::kPick; break;
    case EditKeyAction::kToolSelect: w.tools.tool = Tool::kSelect; break;
    case EditKeyAction::kToolEntity: w.tools.tool = Tool::kEntity; break;
    case EditKeyAction::kToolPortal: w.tools.tool = Tool::kPortal; break;
    case EditKeyAction::kToolStart: w.tools.tool = Tool::kStart; break;
    case EditKeyAction::kToolLight: w.tools.tool = Tool::kLight; break;
    case EditKeyAction::kToolLine: w.tools.tool = Tool::kLine; break;
    case EditKeyAction::kToolOutline: w.tools.tool = Tool::kOutline; break;
    case EditKeyAction::kRotate: Transform(w.commands, w.sel, "rotate"); break;
    case EditKeyAction::kFlipX: Transform(w.commands, w.sel, "flip x"); break;
    case EditKeyAction::kFlipY: Transform(w.commands, w.sel, "flip y"); break;
    case EditKeyAction::kZoomIn: ZoomMap(w.map, true); break;
    case EditKeyAction::kZoomOut: ZoomMap(w.map, false); break;
    case EditKeyAction::kZoomReset: ResetMapView(w.map); break;
    case EditKeyAction::kShortcuts: w.showKeys = !w.showKeys; break;
    case EditKeyAction::kNone: break;
  }
}

void Shortcuts(Window& w) {
  static const std::vector<KeyBinding> bindings = KeyBindings();
  ImGuiIO& io = ImGui::GetIO();
  if (io.WantTextInput) return;
  for (const KeyBinding& b : bindings) {
    if (b.key >= 0 && ImGui::IsKeyPressed(b.key, false) && io.KeyCtrl == b.ctrl && io.KeyShift == b.shift) {
      RunKeyAction(w, b.action);
    }
  }
}

// The question before unsaved changes would go: Save (Enter), Discard (D) or Cancel (Escape). A save that needs
// a name opens the File dialog, and what waited goes ahead once that save is done.
void UnsavedDialog(Window& w) {
  if (w.files.askUnsaved) {
    ImGui::OpenPopup("Unsaved changes");
    w.files.askUnsaved = false;
  }
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted("The level has unsaved changes.");
    const bool appearing = ImGui::IsWindowAppearing();  // the key that asked is not the answer
    const bool save = ImGui::Button("Save (Enter)") || (!appearing && KeyWasPressed("Return"));
    ImGui::SameLine();
    const bool discard = ImGui::Button("Discard (D)") || (!appearing && KeyWasPressed("D"));
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel (Esc)") || (!appearing && KeyWasPressed("Escape"));
    if (save) {
      ImGui::CloseCurrentPopup();
      Save(w, false);
      if (!w.commands.session->model.dirty) {
        RunPending(w);
      } else if (w.files.pathAction == nullptr) {
        w.files.pending = Replace::kNone;  // the save failed: the status line says why
      }
    } else if (discard) {
      ImGui::CloseCurrentPopup();
      RunPending(w);
    } else if (cancel) {
      ImGui::CloseCurrentPopup();
      w.files.pending = Replace::kNone;
    }
    ImGui::EndPopup();
  }
}

// Every key of the key table, as the help text lists them.
void KeysWindow(Window& w) {
  if (!w.showKeys) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_Appearing);
  if (ImGui::Begin("Keys", &w.showKeys, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 170);
      for (int i = 0; i < kEditKeyCount; ++i) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(kEditKeys[i].keys);
        ImGui::TableNextColumn();
        ImGui::TextWrapped("%s", kEditKeys[i].what);
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

// Every minute, the unsaved level goes to this session's autosave file; the status line says when it cannot.
void Autosave(Window& w) {
  const double now = ImGui::GetTime();
  if (now - w.lastAutosave < kAutosaveSeconds) return;
  w.lastAutosave = now;
  std::string why;
  if (!WriteAutosave(w.commands.session->model, &why)) w.commands.status = "autosave: " + why;
}

void StatusLine(Window& w) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x, vp->Pos.y + vp->Size.y - 26));
  ImGui::SetNextWindowSize(ImVec2(vp->Size.x, 26));
  ImGui::Begin("status", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  const EditorModel& m = w.commands.session->model;
  std::string folder;
  const bool hasFolder = LevelContentFolder(m, &folder);
  ImGui::Text("%s%s | %s%s%s%s", m.path.empty() ? "(new level)" : m.path.c_str(), m.dirty ? " *" : "",
              w.commands.status.c_str(),
              w.commands.session->view.status.empty() ? "" : " | view: ", w.commands.session->view.status.c_str(),
              hasFolder ? "" : " | no content folder: portals cannot be checked yet (File > Content folder)");
  ImGui::End();
}

// Where each panel goes in a window of a given size: the first layout is made for kWindowWidth x
// kWindowHeight, and at any other size the left column and the bottom row keep their sizes and the rest shares
// out what is left in the same proportions.
struct PanelPlace {
  ImVec2 pos, size;
};
struct PanelLayout {
  PanelPlace tools, properties, textures, map, view, problems, lighting, cutscene;
};

PanelLayout LayoutFor(ImVec2 window) {
  constexpr float kMenu = 22, kStatus = 26, kBelow = 10, kGap = 2, kLeft = 200, kBottom = 240;
  constexpr float kRight = kWindowWidth - kLeft - kGap;  // what the first layout shares out across
  const float right = std::max(400.0f, window.x - kLeft - kGap);
  const float share = right / kRight;
  const float bottomY = std::max(kMenu + 200, window.y - kStatus - kBelow - kBottom);
  const float topH = bottomY - kGap - kMenu;
  const float toolsH = std::round(topH * 380.0f / 560.0f);
  PanelLayout l;
  l.tools = {ImVec2(0, kMenu), ImVec2(kLeft, toolsH)};
  l.properties = {ImVec2(0, kMenu + toolsH + kGap), ImVec2(kLeft, topH - toolsH - kGap)};
  l.textures = {ImVec2(0, bottomY), ImVec2(kLeft, kBottom)};
  const float x = kLeft + kGap, mapW = std::round(530.0f * share);
  l.map = {ImVec2(x, kMenu), ImVec2(mapW, topH)};
  l.view = {ImVec2(x + mapW + kGap, kMenu), ImVec2(x + right - (x + mapW + kGap), topH)};
  const float problemsW = std::round(400.0f * share), lightingW = std::round(380.0f * share);
  l.problems = {ImVec2(x, bottomY), ImVec2(problemsW, kBottom)};
  l.lighting = {ImVec2(x + problemsW + kGap, bottomY), ImVec2(lightingW, kBottom)};
  const float cutsceneX = x + problemsW + kGap + lightingW + kGap;
  l.cutscene = {ImVec2(cutsceneX, bottomY), ImVec2(x + right - cutsceneX, kBottom)};
  return l;
}

// The panels, placed by the layout: at first use (a layout kept from an earlier run wins), and again whenever
// the window's size changes, so they always fill it.
void Panels(Window& w) {
  const ImVec2 size = ImGui::GetMainViewport()->Size;
  const bool resized = w.layoutSize.x > 0 && (size.x != w.layoutSize.x || size.y != w.layoutSize.y);
  w.layoutSize = size;
  const PanelLayout l = LayoutFor(size);
  const ImGuiCond when = resized ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
  const auto place = [&](const PanelPlace& p) {
    ImGui::SetNextWindowPos(p.pos, when);
    ImGui::SetNextWindowSize(p.size, when);
  };
  place(l.tools);
  ToolsPanel(w.tools, w.pictures);
  place(l.properties);
  PropertiesPanel(w.commands, w.sel, w.properties, w.pictures);
  place(l.problems);
  ListsPanel(w.commands, w.problems, w.sel, w.tools, w.map, w.search);
  place(l.lighting);
  LightingPanel(w.commands, w.look, w.tools);
  place(l.cutscene);
  if (CutscenePanel(w.commands, w.look, w.cutscene)) TestPlay(w.commands, w.games, false, true);
  place(l.textures);
  TexturesPanel(w.commands, w.textures, w.pictures, w.tools);
  place(l.map);
  MapPanel(w.commands, w.map, w.tools, w.sel, w.pictures, w.look);
  place(l.view);
  ViewPanel(w.commands, w.sel, w.pictures, w.camera);
}

}  // namespace

int RunEditWindow(EditSession& session, const std::string& levelPath) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  std::string why;
  if (!OpenHostWindow("tarsk-edit", kWindowWidth, kWindowHeight, &why)) {
    std::fprintf(stderr, "tarsk-edit: no window: %s\n", why.c_str());
    ImGui::DestroyContext();
    return 1;
  }
  auto w = std::make_unique<Window>();
  w->commands.session = &session;
  w->pictures.viewTexture = MakePicture(kScreenWidth, kScreenHeight, false);
  w->pictures.mapTexture = MakePicture(kGridSize * kMapCellTexels, kGridSize * kMapCellTexels, false);

  // The layout lives in the user's config folder, never in the working folder.
  ImGuiIO& io = ImGui::GetIO();
  w->files.iniPath = ConfigFile("tarsk-edit.ini");
  w->files.recentPath = ConfigFile("tarsk-edit-recent.txt");
  io.IniFilename = w->files.iniPath.empty() ? nullptr : w->files.iniPath.c_str();
  LoadRecent(w->files);
  ImGui::StyleColorsDark();

  if (!levelPath.empty()) {
    if (Do(w->commands, "open " + QuoteArgument(levelPath))) RememberRecent(w->files, levelPath);
  }
  w->recover.found = ListAutosaves(session.model);
  w->recover.ask = !w->recover.found.empty();

  while (!w->files.quit) {
    // A few frames at the display's pace after each event or change (ImGui settles in two or three), then
    // an idle editor draws only a few frames a second.
    // A change waits for nothing: its view is asked for and drawn in this pass.
    const int wait = w->commands.changed ? 0 : w->busyFrames > 0 ? kBusyWaitMs : kIdleWaitMs;
    w->busyFrames = std::max(0, w->busyFrames - 1);
    bool closeAsked = false;
    if (PumpHostEvents(wait, &closeAsked)) w->busyFrames = kBusyFrames;
    if (closeAsked) AskBeforeReplacing(*w, Replace::kQuit);
    ReapTestGames(w->games);
    if (w->look.playLights) {  // the lights' animation runs on in the view
      ++w->look.lightPhase;
      w->commands.changed = true;
    }
    const bool newSlots = MakeSlotTextures(session, w->pictures);
    if (w->commands.changed || newSlots) {
      w->commands.changed = false;
      PaintMap(session, w->pictures);
      RefreshView(w->commands, w->look, w->pictures);
      w->problems = FindProblems(session.model);
    }
    NewHostFrame();
    Menus(*w);
    Panels(*w);
    StatusLine(*w);
    KeysWindow(*w);
    Shortcuts(*w);
    PathDialog(*w);
    UnsavedDialog(*w);
    if (RecoverDialog(w->commands, w->recover)) LevelReplaced(*w);
    Autosave(*w);
    PresentHostFrame();
  }

  RemoveAutosave(session.model);  // quitting saved or discarded what was unsaved
  StopLiveView(session.view);
  CloseHostWindow();
  ImGui::DestroyContext();
  return 0;
}
