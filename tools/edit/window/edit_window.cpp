// The editor's window on Dear ImGui (SDL2 platform and SDL renderer back ends). Every edit goes through
// RunEditCommand; after each change and each camera move the live view asks the preview server for a frame.
#include "tools/edit/window/edit_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/level_file.h"
#include "tools/common/level_source_names.h"
#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_docs.h"
#include "tools/edit/edit_scene.h"
#include "world/texture_atlas.h"

namespace {

namespace fs = std::filesystem;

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
  kLightmapFill
};
struct ToolInfo {
  Tool tool;
  const char* name;
};
constexpr ToolInfo kTools[] = {{Tool::kPaint, "Paint"},
                               {Tool::kRect, "Rectangle"},
                               {Tool::kFill, "Fill"},
                               {Tool::kPick, "Pick"},
                               {Tool::kSelect, "Select"},
                               {Tool::kEntity, "Entity"},
                               {Tool::kPortal, "Portal"},
                               {Tool::kStart, "Set start"},
                               {Tool::kLight, "Light"},
                               {Tool::kLightmap, "Lightmap brush"},
                               {Tool::kLightmapRect, "Lightmap rectangle"},
                               {Tool::kLightmapFill, "Lightmap fill"}};
// The kinds the entity tool offers: "auto" (the sprite decides), then the level source's kind names.
std::vector<const char*> EntityKinds() {
  std::vector<const char*> kinds{"auto"};
  kinds.insert(kinds.end(), std::begin(level_source::kKindNames), std::end(level_source::kKindNames));
  return kinds;
}
constexpr int kRecentFiles = 8;
constexpr int kCameraStep = 4;  // world units per frame while a movement key is held
constexpr int kCameraTurn = 4;  // angle units per frame
constexpr float kCellPixels = 16.0f;
constexpr int kBusyWaitMs = 15;   // between frames while something happens
constexpr int kIdleWaitMs = 250;  // between frames of an idle editor
constexpr int kBusyFrames = 4;
constexpr int kMapCellTexels = 32;  // the map picture's texels a cell
constexpr int kWindowWidth = 1390;  // the panels' first layout fills it
constexpr int kWindowHeight = 860;

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] != '\0') return std::string(xdg) + "/tarsk";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/tarsk";
  return "";
}

struct Selection {
  bool rect = false;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t entity = -1;
  int32_t portal = -1;
  int32_t light = -1;
};

// A test-play game still running, and the scratch folder it plays in.
struct TestGame {
  pid_t pid;
  fs::path folder;
};

struct Window {
  EditSession* session = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* slots[kTextureSlots] = {};
  SDL_Texture* viewTexture = nullptr;
  SDL_Texture* mapTexture = nullptr;
  std::string slotFolder = "\x01";  // the content folder the slot textures were made for
  Tool tool = Tool::kPaint;
  int code = 1;
  int kind = 2;
  int sprite = 13;
  char portalTo[32] = "map.dat";
  int portalArrive[2] = {2, 2};
  int portalAngle = 0;
  bool portalFade = true;
  int startAngle = 0;
  float zoom = 1.0f;
  ImVec2 pan{8, 8};
  Selection sel;
  bool dragging = false;
  int32_t dragX = 0, dragY = 0, lastX = -1, lastY = -1;
  size_t strokeUndo = 0;
  bool movingRect = false;
  bool changed = true;  // the view and the problems need a refresh
  int busyFrames = kBusyFrames;
  std::vector<LevelProblem> problems;
  std::string status;
  std::vector<std::string> recent;
  std::string iniPath, recentPath;
  char pathInput[512] = "";
  const char* pathAction = nullptr;  // the File dialog's command: "open", "save", "build"
  bool askQuit = false;
  bool quit = false;
  int lightingMode = -1;
  uint32_t lightPhase = 1;  // the view's light animation counter
  bool playLights = false;  // the phase runs on, one step a frame
  bool showLightmap = true;
  float brush[3] = {0.5f, 0.4f, 0.3f};  // the lightmap brush and a new light's colour
  int lightRadius = kNewLightRadius;
  bool scrub = false;  // the view shows the cutscene at scrubTick
  int scrubTick = 0;
  char eventLine[96] = "0 wait 10";
  char newText[256] = "";
  int textureSlot = 1;
  char texturePng[512] = "";
  std::vector<TestGame> games;
};

void LoadRecent(Window& w) {
  std::ifstream in(w.recentPath);
  std::string line;
  while (std::getline(in, line) && static_cast<int>(w.recent.size()) < kRecentFiles) {
    if (!line.empty()) w.recent.push_back(line);
  }
}

void RememberRecent(Window& w, const std::string& path) {
  std::string absolute = fs::absolute(path).lexically_normal().string();
  std::erase(w.recent, absolute);
  w.recent.insert(w.recent.begin(), absolute);
  if (static_cast<int>(w.recent.size()) > kRecentFiles) w.recent.resize(kRecentFiles);
  if (w.recentPath.empty()) return;
  std::ofstream out(w.recentPath);
  for (const std::string& r : w.recent) out << r << "\n";
}

// Runs one command line; reports its fault in the status line. True when it ran.
bool Do(Window& w, const std::string& line) {
  CommandResult r = RunEditCommand(*w.session, line);
  if (!r.ok) {
    w.status = r.error;
    return false;
  }
  w.status = r.output.empty() ? line : r.output.substr(0, r.output.find('\n'));
  w.changed = true;
  return true;
}

// Makes the slot textures for the level's folder; true when they were made anew.
bool MakeSlotTextures(Window& w) {
  const std::string folder = ContentFolderOf(w.session->model.path);
  if (folder == w.slotFolder) return false;
  w.slotFolder = folder;
  const TextureAtlas& atlas = LevelAtlas(w.session->view, folder);
  std::vector<uint32_t> pixels(kTextureTexels);
  for (int s = 0; s < kTextureSlots; ++s) {
    if (w.slots[s] == nullptr) {
      w.slots[s] = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTextureSize,
                                     kTextureSize);
      SDL_SetTextureBlendMode(w.slots[s], SDL_BLENDMODE_BLEND);
    }
    for (int i = 0; i < kTextureTexels; ++i) {
      const uint32_t c = atlas.slots[s][i] & 0xFFFFFFu;
      pixels[static_cast<size_t>(i)] = c == kTransparentColour ? 0u : (0xFF000000u | c);
    }
    SDL_UpdateTexture(w.slots[s], nullptr, pixels.data(), kTextureSize * 4);
  }
  return true;
}

void RefreshView(Window& w) {
  ViewOptions options;
  options.lightingMode = w.lightingMode;
  options.lightPhase = w.lightPhase;
  if (w.scrub && !w.session->model.level.events.empty()) options.cutsceneTick = w.scrubTick;
  std::string why;
  if (RenderLiveView(w.session->view, w.session->model, options, &why)) {
    SDL_UpdateTexture(w.viewTexture, nullptr, w.session->view.client.block->frame, kScreenWidth * 4);
  } else {
    w.status = "view: " + why;
  }
}

// ---- Test-play ----

void CopyContent(const fs::path& from, const fs::path& to) {
  std::error_code ignored;
  fs::create_directories(to, ignored);
  if (from.empty() || !fs::is_directory(from)) return;
  for (const auto& entry : fs::directory_iterator(from, ignored)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".dat" || name == "textures" || name == "sounds") {
      fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
               ignored);
    }
  }
}

// Builds the level into a scratch folder with the content beside it and starts the game there; fromCamera
// puts the start in the camera's cell, facing the camera's way.
// Plays the level in the real game; with cutscene, its cutscene starts as the level is entered.
void TestPlay(Window& w, bool fromCamera, bool cutscene = false) {
  EditorModel play = w.session->model;
  if (cutscene) {
    if (play.level.events.empty()) {
      w.status = "cannot test-play the cutscene: the script has no events";
      return;
    }
    play.level.scriptFlags |= kScriptFlagAutostart;
  }
  if (fromCamera) {
    play.level.startX = static_cast<uint16_t>(play.camera.x >> kCellShift);
    play.level.startY = static_cast<uint16_t>(play.camera.y >> kCellShift);
    play.level.startAngle = static_cast<uint16_t>(play.camera.angle);
  }
  LevelProblem refusal;
  if (!CheckWithEngine(play, &refusal)) {
    w.status = "cannot test-play: " + refusal.text;
    return;
  }
  char pattern[] = "/tmp/tarsk-edit-play-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    w.status = "cannot test-play: no scratch folder";
    return;
  }
  const fs::path scratch = pattern;
  CopyContent(ContentFolderOf(play.path), scratch / "assets");
  if (w.session->view.texturesEdited) {  // the imported textures, saved or not
    std::string why;
    SaveTexturePack(w.session->view, ContentFolderOf(play.path),
                    (scratch / "assets" / "textures" / "texturepack.bin").string(), &why);
  }
  const std::vector<uint8_t> bytes = LevelFileBytes(play);
  std::ofstream((scratch / "assets" / "edit-play.dat").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string engine =
      w.session->view.enginePath.empty() ? EngineBesideThisProgram() : w.session->view.enginePath;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(scratch.c_str()) != 0) _exit(127);
    execl(engine.c_str(), engine.c_str(), "edit-play.dat", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    w.status = "cannot test-play: the game does not start";
    return;
  }
  w.games.push_back(TestGame{pid, scratch});
  w.status = "test-play started in " + scratch.string();
}

// ---- The map ----

// The grid's look of a code where no texture shows: 0x00RRGGBB.
uint32_t CodeColour(uint8_t code) {
  switch (code) {
    case 0: return 0x18181C;
    case 5: return 0xE0A000;
    case 6: return 0x00A000;
    case 10: return 0xA03CC8;
    default: return 0x808080;
  }
}

// Paints the whole grid into the map picture, kMapCellTexels a cell, from the level's textures: one texture
// drawn once per frame instead of a thousand small ones. Called after every change.
void PaintMap(Window& w) {
  const TextureAtlas& atlas = LevelAtlas(w.session->view, w.slotFolder);
  const LevelBuilder& l = w.session->model.level;
  constexpr int side = kGridSize * kMapCellTexels;
  constexpr int step = kTextureSize / kMapCellTexels;
  std::vector<uint32_t> pixels(static_cast<size_t>(side * side));
  for (int cy = 0; cy < kGridSize; ++cy) {
    for (int cx = 0; cx < kGridSize; ++cx) {
      const uint8_t code = l.grid[cy * kGridSize + cx];
      const bool textured = code != 0 && code != 6 && code != 10;
      for (int v = 0; v < kMapCellTexels; ++v) {
        for (int u = 0; u < kMapCellTexels; ++u) {
          uint32_t c = CodeColour(code);
          if (textured) {
            const uint32_t t = atlas.slots[code & 15][(v * step) * kTextureSize + u * step] & 0xFFFFFFu;
            c = code == 8 ? ((t & 0xFEFEFEu) >> 1) + ((CodeColour(0) & 0xFEFEFEu) >> 1) : t;
          }
          const bool edge = u < 2 || v < 2 || u >= kMapCellTexels - 2 || v >= kMapCellTexels - 2;
          if ((code == 5 || code == 6) && edge) c = CodeColour(code);
          const int texel = (cy * kMapCellTexels + v) * side + cx * kMapCellTexels + u;
          pixels[static_cast<size_t>(texel)] = c;
        }
      }
    }
  }
  SDL_UpdateTexture(w.mapTexture, nullptr, pixels.data(), side * 4);
}

// Moves the selected rectangle with what stands in it by (dx, dy) cells: a cut and a paste as one undo step,
// the clipboard left as it was.
void MoveSelectedRect(Window& w, int32_t dx, int32_t dy) {
  EditorModel& m = w.session->model;
  if (dx == 0 && dy == 0) return;
  const int32_t x = std::max(0, w.sel.x0 + dx), y = std::max(0, w.sel.y0 + dy);
  const GridClip kept = m.clip;
  const size_t depth = m.undo.size();
  const std::string rect = std::to_string(w.sel.x0) + " " + std::to_string(w.sel.y0) + " " +
                           std::to_string(w.sel.x1) + " " + std::to_string(w.sel.y1);
  if (Do(w, "cut " + rect)) {
    if (!Do(w, "paste " + std::to_string(x) + " " + std::to_string(y))) {
      Do(w, "undo");
    } else if (m.undo.size() > depth + 1) {
      m.undo.erase(m.undo.begin() + static_cast<std::ptrdiff_t>(depth) + 1, m.undo.end());
      w.sel.x1 = std::min(kGridSize - 1, x + w.sel.x1 - w.sel.x0);
      w.sel.y1 = std::min(kGridSize - 1, y + w.sel.y1 - w.sel.y0);
      w.sel.x0 = x;
      w.sel.y0 = y;
    }
  }
  m.clip = kept;
}

// A colour picker's value as the command's 0xRRGGBB, and back.
std::string HexColour(const float rgb[3]) {
  char out[16];
  const auto byte = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  std::snprintf(out, sizeof out, "0x%02X%02X%02X", byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
  return out;
}
void ColourFloats(uint32_t c, float rgb[3]) {
  rgb[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  rgb[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  rgb[2] = static_cast<float>(c & 0xFF) / 255.0f;
}
ImU32 MapColour(uint32_t c, int alpha) { return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha); }

void MapPanel(Window& w) {
  EditorModel& m = w.session->model;
  ImGui::Begin("Map");
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 area = ImGui::GetContentRegionAvail();
  ImGui::InvisibleButton("map", ImVec2(std::max(area.x, 64.0f), std::max(area.y, 64.0f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const bool hovered = ImGui::IsItemHovered();
  ImGuiIO& io = ImGui::GetIO();
  const float cell = kCellPixels * w.zoom;
  if (hovered && io.MouseWheel != 0.0f)
    w.zoom = std::clamp(w.zoom * (io.MouseWheel > 0 ? 1.25f : 0.8f), 0.25f, 6.0f);
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
    w.pan.x += io.MouseDelta.x;
    w.pan.y += io.MouseDelta.y;
  }
  const ImVec2 base(origin.x + w.pan.x, origin.y + w.pan.y);
  auto at = [&](float x, float y) { return ImVec2(base.x + x * cell, base.y + y * cell); };
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(origin, ImVec2(origin.x + area.x, origin.y + area.y), true);
  dl->AddImage(reinterpret_cast<ImTextureID>(w.mapTexture), at(0, 0), at(kGridSize, kGridSize));
  for (int i = 0; i <= kGridSize; ++i) {
    const float f = static_cast<float>(i);
    dl->AddLine(at(f, 0), at(f, kGridSize), IM_COL32(60, 60, 70, 255));
    dl->AddLine(at(0, f), at(kGridSize, f), IM_COL32(60, 60, 70, 255));
  }
  for (size_t i = 0; i < m.level.portals.size(); ++i) {
    const PortalRecord& p = m.level.portals[i];
    const ImVec2 a = at(p.cellX, p.cellY), b = at(p.cellX + 1.0f, p.cellY + 1.0f);
    dl->AddRect(a, b, IM_COL32(230, 120, 255, 255), 0.0f, 0, 2.0f);
    char label[64];
    char name[33] = {};
    std::copy_n(p.fileName, 32, name);
    std::snprintf(label, sizeof label, "%s (%d, %d)", name, p.destX, p.destY);
    dl->AddText(ImVec2(a.x, b.y), IM_COL32(230, 180, 255, 255), label);
    if (w.sel.portal == static_cast<int32_t>(i)) dl->AddRect(a, b, IM_COL32(255, 255, 0, 255), 0.0f, 0, 3.0f);
  }
  for (size_t i = 0; i < m.level.entities.size(); ++i) {
    const EntityRecord& e = m.level.entities[i];
    const ImVec2 foot = at(static_cast<float>(e.x) / 64.0f, static_cast<float>(e.y) / 64.0f);
    const float half = cell * 0.4f;
    if (e.sprite != 0) {
      dl->AddImage(reinterpret_cast<ImTextureID>(w.slots[e.sprite & 15]), ImVec2(foot.x - half, foot.y - 2 * half),
                   ImVec2(foot.x + half, foot.y));
    }
    dl->AddCircleFilled(foot, 2.5f, IM_COL32(255, 255, 255, 255));
    if (w.sel.entity == static_cast<int32_t>(i)) {
      dl->AddRect(ImVec2(foot.x - half, foot.y - 2 * half), ImVec2(foot.x + half, foot.y),
                  IM_COL32(255, 255, 0, 255));
    }
  }
  {  // the start and the camera, with the way they face
    const ImVec2 s = at(m.level.startX + 0.5f, m.level.startY + 0.5f);
    const float a = static_cast<float>(m.level.startAngle) * 6.2831853f / 512.0f;
    dl->AddTriangleFilled(ImVec2(s.x + std::cos(a) * cell * 0.45f, s.y + std::sin(a) * cell * 0.45f),
                          ImVec2(s.x + std::cos(a + 2.5f) * cell * 0.35f, s.y + std::sin(a + 2.5f) * cell * 0.35f),
                          ImVec2(s.x + std::cos(a - 2.5f) * cell * 0.35f, s.y + std::sin(a - 2.5f) * cell * 0.35f),
                          IM_COL32(80, 220, 255, 255));
    const ImVec2 c = at(static_cast<float>(m.camera.x) / 64.0f, static_cast<float>(m.camera.y) / 64.0f);
    const float ca = static_cast<float>(m.camera.angle) * 6.2831853f / 512.0f;
    dl->AddCircle(c, cell * 0.25f, IM_COL32(255, 80, 80, 255), 12, 2.0f);
    dl->AddLine(c, ImVec2(c.x + std::cos(ca) * cell, c.y + std::sin(ca) * cell), IM_COL32(255, 80, 80, 255), 2.0f);
  }
  if (w.showLightmap && m.level.version == 5) {  // the lightmap as a layer over the cells
    for (int32_t cy = 0; cy < kGridSize; ++cy) {
      for (int32_t cx = 0; cx < kGridSize; ++cx) {
        const float x = static_cast<float>(cx), y = static_cast<float>(cy);
        const uint32_t colour = m.level.lightmap[static_cast<size_t>(cy) * kGridSize + static_cast<size_t>(cx)];
        dl->AddRectFilled(at(x, y), at(x + 1, y + 1), MapColour(colour, 90));
      }
    }
  }
  for (size_t i = 0; i < m.level.lights.size(); ++i) {  // each light with its radius, in its colour
    const LightSource& l = m.level.lights[i];
    const ImVec2 c = at(static_cast<float>(l.x) / 64.0f, static_cast<float>(l.y) / 64.0f);
    dl->AddCircle(c, static_cast<float>(l.radius) / 64.0f * cell, MapColour(l.colour, 160), 48, 1.5f);
    dl->AddCircleFilled(c, 5.0f, MapColour(l.colour, 255));
    if (w.sel.light == static_cast<int32_t>(i)) dl->AddCircle(c, 8.0f, IM_COL32(255, 255, 0, 255), 16, 2.0f);
  }
  {  // the cutscene camera's path: from the start pose through each move's target
    ImVec2 from = at(m.level.startX + 0.5f, m.level.startY + 0.5f);
    for (const ScriptEvent& e : m.level.events) {
      if (e.opcode != kOpMoveCamera) continue;
      const ImVec2 to = at(static_cast<float>(e.paramA) / 64.0f, static_cast<float>(e.paramB) / 64.0f);
      dl->AddLine(from, to, IM_COL32(120, 255, 160, 220), 2.0f);
      dl->AddCircleFilled(to, 3.5f, IM_COL32(120, 255, 160, 255));
      from = to;
    }
    if (w.scrub && !m.level.events.empty()) {
      CutsceneState scene;
      CutsceneAtTick(m.level, static_cast<uint32_t>(w.scrubTick), scene);
      const ImVec2 c = at(static_cast<float>(scene.camera.x) / 64.0f, static_cast<float>(scene.camera.y) / 64.0f);
      const float a = static_cast<float>(scene.camera.angle) * 6.2831853f / 512.0f;
      dl->AddCircle(c, cell * 0.25f, IM_COL32(120, 255, 160, 255), 12, 2.0f);
      dl->AddLine(c, ImVec2(c.x + std::cos(a) * cell, c.y + std::sin(a) * cell), IM_COL32(120, 255, 160, 255),
                  2.0f);
    }
  }
  if (w.sel.rect) {
    dl->AddRect(at(static_cast<float>(w.sel.x0), static_cast<float>(w.sel.y0)),
                at(static_cast<float>(w.sel.x1 + 1), static_cast<float>(w.sel.y1 + 1)), IM_COL32(255, 255, 0, 255),
                0.0f, 0, 2.0f);
  }
  dl->PopClipRect();

  // The cell and world point under the mouse.
  const float ux = (io.MousePos.x - base.x) / cell * 64.0f, uy = (io.MousePos.y - base.y) / cell * 64.0f;
  const int32_t wx = static_cast<int32_t>(std::floor(ux)), wy = static_cast<int32_t>(std::floor(uy));
  const int32_t cx = wx >> kCellShift, cy = wy >> kCellShift;
  const bool inGrid = cx >= 0 && cy >= 0 && cx < kGridSize && cy < kGridSize;
  const std::string xy = std::to_string(cx) + " " + std::to_string(cy);
  if (hovered && inGrid) ImGui::SetTooltip("cell %d %d: code %d", cx, cy, m.level.grid[cy * kGridSize + cx]);

  if (hovered && inGrid && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    w.dragging = true;
    w.dragX = cx;
    w.dragY = cy;
    w.lastX = w.lastY = -1;
    w.strokeUndo = m.undo.size();
    if (io.KeyCtrl) {
      w.dragging = false;
      Do(w, "camera " + std::to_string(wx) + " " + std::to_string(wy) + " " + std::to_string(m.camera.angle));
    } else if (w.tool == Tool::kFill) {
      Do(w, "fill " + xy + " " + std::to_string(w.code));
    } else if (w.tool == Tool::kPick) {
      w.code = m.level.grid[cy * kGridSize + cx];
    } else if (w.tool == Tool::kEntity) {
      std::string line = "entity add " + std::string(EntityKinds()[static_cast<size_t>(w.kind)]) + " " +
                         std::to_string(wx) + " " + std::to_string(wy) + " sprite=" + std::to_string(w.sprite);
      Do(w, line);
    } else if (w.tool == Tool::kPortal) {
      Do(w, "portal add " + xy + " " + QuoteArgument(w.portalTo) + " " + std::to_string(w.portalArrive[0]) + " " +
                std::to_string(w.portalArrive[1]) + " " + std::to_string(w.portalAngle) +
                (w.portalFade ? " fade" : ""));
    } else if (w.tool == Tool::kStart) {
      Do(w, "start " + xy + " " + std::to_string(w.startAngle));
    } else if (w.tool == Tool::kLight) {
      if (Do(w, "light add " + std::to_string(wx) + " " + std::to_string(wy) +
                    " radius=" + std::to_string(w.lightRadius) + " colour=" + HexColour(w.brush))) {
        w.sel = Selection{};
        w.sel.light = static_cast<int32_t>(m.level.lights.size()) - 1;
      }
    } else if (w.tool == Tool::kLightmapFill) {
      Do(w, "lightmap fill " + xy + " " + HexColour(w.brush));
    } else if (w.tool == Tool::kSelect && w.sel.rect && cx >= w.sel.x0 && cx <= w.sel.x1 && cy >= w.sel.y0 &&
               cy <= w.sel.y1) {
      w.movingRect = true;  // a drag from inside the selected rectangle moves it
    } else if (w.tool == Tool::kSelect) {
      w.sel = Selection{};
      for (size_t i = 0; i < m.level.lights.size(); ++i) {
        const LightSource& l = m.level.lights[i];
        if (std::abs(l.x - wx) <= 12 && std::abs(l.y - wy) <= 12) w.sel.light = static_cast<int32_t>(i);
      }
      for (size_t i = 0; i < m.level.entities.size() && w.sel.light < 0; ++i) {
        const EntityRecord& e = m.level.entities[i];
        if (std::abs(e.x - wx) <= 20 && wy <= e.y && e.y - wy <= 40) w.sel.entity = static_cast<int32_t>(i);
      }
      for (size_t i = 0; i < m.level.portals.size() && w.sel.entity < 0; ++i) {
        if (m.level.portals[i].cellX == cx && m.level.portals[i].cellY == cy)
          w.sel.portal = static_cast<int32_t>(i);
      }
      if (w.sel.entity < 0 && w.sel.portal < 0 && w.sel.light < 0) w.sel = Selection{true, cx, cy, cx, cy, -1, -1};
    }
  }
  if (w.dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && inGrid) {
    if (w.tool == Tool::kPaint && (cx != w.lastX || cy != w.lastY)) {
      Do(w, "cell " + xy + " " + std::to_string(w.code));
      w.lastX = cx;
      w.lastY = cy;
    } else if (w.tool == Tool::kLightmap && (cx != w.lastX || cy != w.lastY)) {
      Do(w, "lightmap " + xy + " " + HexColour(w.brush));
      w.lastX = cx;
      w.lastY = cy;
    } else if (w.tool == Tool::kSelect && w.sel.rect && !w.movingRect) {
      w.sel.x0 = std::min(w.dragX, cx);
      w.sel.x1 = std::max(w.dragX, cx);
      w.sel.y0 = std::min(w.dragY, cy);
      w.sel.y1 = std::max(w.dragY, cy);
    }
  }
  if (w.dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    w.dragging = false;
    if (!inGrid) w.movingRect = false;
    if (w.tool == Tool::kRect && inGrid) {
      Do(w, "rect " + std::to_string(w.dragX) + " " + std::to_string(w.dragY) + " " + xy + " " +
                std::to_string(w.code));
    } else if (w.tool == Tool::kLightmapRect && inGrid) {
      Do(w, "lightmap rect " + std::to_string(w.dragX) + " " + std::to_string(w.dragY) + " " + xy + " " +
                HexColour(w.brush));
    } else if (w.tool == Tool::kSelect && w.sel.light >= 0 && (cx != w.dragX || cy != w.dragY) && wx >= 0 &&
               wy >= 0 && wx < 2048 && wy < 2048) {
      Do(w, "light move " + std::to_string(w.sel.light) + " " + std::to_string(wx) + " " + std::to_string(wy));
    } else if (w.movingRect) {
      MoveSelectedRect(w, cx - w.dragX, cy - w.dragY);
    } else if (w.tool == Tool::kSelect && w.sel.rect && inGrid) {
      w.sel = Selection{
          true, std::min(w.dragX, cx), std::min(w.dragY, cy), std::max(w.dragX, cx), std::max(w.dragY, cy), -1,
          -1};
    } else if (w.tool == Tool::kSelect && w.sel.entity >= 0 && (cx != w.dragX || cy != w.dragY) && wx >= 0 &&
               wy >= 0 && wx < 2048 && wy < 2048) {
      Do(w, "entity move " + std::to_string(w.sel.entity) + " " + std::to_string(wx) + " " + std::to_string(wy));
    } else if ((w.tool == Tool::kPaint || w.tool == Tool::kLightmap) && m.undo.size() > w.strokeUndo + 1) {
      // One stroke, one undo step: the level before the stroke.
      m.undo.erase(m.undo.begin() + static_cast<std::ptrdiff_t>(w.strokeUndo) + 1, m.undo.end());
    }
    w.movingRect = false;
  }
  ImGui::End();
}

// ---- Panels ----

void ToolsPanel(Window& w) {
  ImGui::Begin("Tools");
  for (const ToolInfo& t : kTools) {
    if (ImGui::RadioButton(t.name, w.tool == t.tool)) w.tool = t.tool;
  }
  ImGui::Separator();
  ImGui::SliderInt("cell code", &w.code, 0, 15);
  if (w.code > 0) ImGui::Image(reinterpret_cast<ImTextureID>(w.slots[w.code]), ImVec2(48, 48));
  static const std::vector<const char*> kinds = EntityKinds();
  ImGui::Combo("kind", &w.kind, kinds.data(), static_cast<int>(kinds.size()));
  ImGui::SliderInt("sprite", &w.sprite, 1, 15);
  ImGui::InputText("portal to", w.portalTo, sizeof w.portalTo);
  ImGui::InputInt2("arrive cell", w.portalArrive);
  ImGui::InputInt("arrive angle", &w.portalAngle);
  ImGui::Checkbox("fade", &w.portalFade);
  ImGui::InputInt("start angle", &w.startAngle);
  ImGui::ColorEdit3("brush", w.brush, ImGuiColorEditFlags_NoInputs);
  ImGui::InputInt("light radius", &w.lightRadius);
  ImGui::End();
}

// The selected light's keys; each control sends its key as one command.
void LightProperties(Window& w) {
  const LightSource& l = w.session->model.level.lights[static_cast<size_t>(w.sel.light)];
  const std::string set = "light set " + std::to_string(w.sel.light) + " ";
  ImGui::Text("light %d", w.sel.light);
  int pos[2] = {l.x, l.y};
  if (ImGui::InputInt2("at##l", pos, ImGuiInputTextFlags_EnterReturnsTrue))
    Do(w,
       "light move " + std::to_string(w.sel.light) + " " + std::to_string(pos[0]) + " " + std::to_string(pos[1]));
  int radius = l.radius, intensity = l.baseIntensity, current = l.intensity;
  if (ImGui::SliderInt("radius", &radius, 1, 2048)) Do(w, set + "radius=" + std::to_string(radius));
  if (ImGui::SliderInt("intensity", &intensity, 0, 255)) Do(w, set + "intensity=" + std::to_string(intensity));
  if (ImGui::SliderInt("current", &current, 0, 255)) Do(w, set + "current=" + std::to_string(current));
  int type = 0;
  for (int i = 0; i < 4; ++i) type = level_source::kLightTypes[i].value == l.type ? i : type;
  const char* types[] = {level_source::kLightTypes[0].name, level_source::kLightTypes[1].name,
                         level_source::kLightTypes[2].name, level_source::kLightTypes[3].name};
  if (ImGui::Combo("type", &type, types, 4)) Do(w, set + "type=" + types[type]);
  struct Flag {
    const char* key;
    int32_t bit;
  };
  for (const Flag& f : {Flag{"active", kLightFlagActive}, Flag{"line_of_sight", kLightFlagLineOfSight},
                        Flag{"flicker", kLightFlagFlicker}}) {
    bool on = (l.flags & f.bit) != 0;
    if (ImGui::Checkbox(f.key, &on)) Do(w, set + f.key + "=" + (on ? "on" : "off"));
  }
  float rgb[3];
  ColourFloats(l.colour, rgb);
  if (ImGui::ColorEdit3("colour", rgb)) Do(w, set + "colour=" + HexColour(rgb));
  if (ImGui::Button("Delete light")) {
    Do(w, "light delete " + std::to_string(w.sel.light));
    w.sel.light = -1;
  }
}

void PropertiesPanel(Window& w) {
  EditorModel& m = w.session->model;
  ImGui::Begin("Properties");
  if (w.sel.entity >= static_cast<int32_t>(m.level.entities.size())) w.sel.entity = -1;
  if (w.sel.portal >= static_cast<int32_t>(m.level.portals.size())) w.sel.portal = -1;
  if (w.sel.light >= static_cast<int32_t>(m.level.lights.size())) w.sel.light = -1;
  if (w.sel.light >= 0) {
    LightProperties(w);
  } else if (w.sel.entity >= 0) {
    const EntityRecord& e = m.level.entities[static_cast<size_t>(w.sel.entity)];
    const std::string n = std::to_string(w.sel.entity);
    ImGui::Text("entity %d", w.sel.entity);
    int pos[2] = {e.x, e.y};
    if (ImGui::InputInt2("at", pos, ImGuiInputTextFlags_EnterReturnsTrue)) {
      Do(w, "entity move " + n + " " + std::to_string(pos[0]) + " " + std::to_string(pos[1]));
    }
    int sprite = static_cast<int>(e.sprite);
    if (ImGui::InputInt("sprite##e", &sprite)) Do(w, "entity set " + n + " sprite=" + std::to_string(sprite));
    ImGui::Text("behaviour 0x%08X, scale %d", e.behaviour, e.scale);
    static char keys[128] = "";
    ImGui::InputText("keys", keys, sizeof keys);
    ImGui::SameLine();
    if (ImGui::Button("Set")) Do(w, "entity set " + n + " " + keys);
    if (ImGui::Button("Delete entity")) {
      Do(w, "entity delete " + n);
      w.sel.entity = -1;
    }
  } else if (w.sel.portal >= 0) {
    const PortalRecord& p = m.level.portals[static_cast<size_t>(w.sel.portal)];
    char name[33] = {};
    std::copy_n(p.fileName, 32, name);
    ImGui::Text("portal %d on cell (%d, %d)", w.sel.portal, p.cellX, p.cellY);
    // The fields show the portal until one is being edited; Apply sends them all.
    static char to[32];
    static int arrive[2];
    static int angle;
    static bool fade;
    if (!ImGui::IsAnyItemActive()) {
      std::snprintf(to, sizeof to, "%s", name);
      arrive[0] = p.destX;
      arrive[1] = p.destY;
      angle = p.destAngle;
      fade = p.fade != 0;
    }
    ImGui::InputText("to##p", to, sizeof to);
    ImGui::InputInt2("arrive##p", arrive);
    ImGui::InputInt("angle##p", &angle);
    ImGui::Checkbox("fade##p", &fade);
    if (ImGui::Button("Apply")) {
      Do(w, "portal set " + std::to_string(w.sel.portal) + " " + QuoteArgument("to=" + std::string(to)) +
                " ax=" + std::to_string(arrive[0]) + " ay=" + std::to_string(arrive[1]) +
                " angle=" + std::to_string(angle) + " fade=" + (fade ? "1" : "0"));
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete portal")) {
      Do(w, "portal delete " + std::to_string(w.sel.portal));
      w.sel.portal = -1;
    }
  } else if (w.sel.rect) {
    ImGui::Text("cells (%d, %d) to (%d, %d)", w.sel.x0, w.sel.y0, w.sel.x1, w.sel.y1);
  } else {
    ImGui::TextUnformatted("nothing selected");
  }
  ImGui::End();
}

// The level's lighting header, and how the view shows it: the mode and the animation phase.
void LightingPanel(Window& w) {
  const LightingHeader& h = w.session->model.level.lighting;
  ImGui::Begin("Lighting");
  int mode = h.mode;
  const char* modes[] = {level_source::kLightingModes[0].name, level_source::kLightingModes[1].name,
                         level_source::kLightingModes[2].name};
  if (ImGui::Combo("level mode", &mode, modes, 3)) Do(w, std::string("lighting mode=") + modes[mode]);
  int ambient = h.ambient, range = h.flashlightRange, intensity = h.flashlightIntensity, cone = h.flashlightCone;
  if (ImGui::SliderInt("ambient", &ambient, 0, 255)) Do(w, "lighting ambient=" + std::to_string(ambient));
  bool flashlight = h.flashlightOn != 0;
  if (ImGui::Checkbox("flashlight", &flashlight))
    Do(w, std::string("lighting flashlight=") + (flashlight ? "on" : "off"));
  if (ImGui::SliderInt("range", &range, 32, 2048)) Do(w, "lighting flashlight_range=" + std::to_string(range));
  if (ImGui::SliderInt("flashlight intensity", &intensity, 0, 255))
    Do(w, "lighting flashlight_intensity=" + std::to_string(intensity));
  if (ImGui::SliderInt("cone", &cone, 1, 96)) Do(w, "lighting flashlight_cone=" + std::to_string(cone));
  ImGui::Checkbox("show the lightmap", &w.showLightmap);
  ImGui::Separator();
  int viewMode = w.lightingMode + 1;
  const char* viewModes[] = {"the level's", "off", "baked", "dynamic"};
  if (ImGui::Combo("view lighting", &viewMode, viewModes, 4)) {
    w.lightingMode = viewMode - 1;
    w.changed = true;
  }
  int phase = static_cast<int>(w.lightPhase);
  if (ImGui::SliderInt("phase", &phase, 0, 1023)) {
    w.lightPhase = static_cast<uint32_t>(phase);
    w.changed = true;
  }
  ImGui::SameLine();
  if (ImGui::Button(w.playLights ? "Pause" : "Play")) w.playLights = !w.playLights;
  ImGui::End();
}

// The texts, the script as a list of events with the script's text, and the scrubber.
void CutscenePanel(Window& w) {
  const LevelBuilder& l = w.session->model.level;
  ImGui::Begin("Cutscene");
  bool autostart = (l.scriptFlags & kScriptFlagAutostart) != 0;
  if (ImGui::Checkbox("autostart", &autostart))
    Do(w, std::string("cutscene autostart ") + (autostart ? "on" : "off"));
  uint32_t last = 0;
  for (const ScriptEvent& e : l.events) last = std::max<uint32_t>(last, e.time);
  ImGui::SameLine();
  if (ImGui::Button("Test-play")) TestPlay(w, false, true);
  ImGui::Checkbox("view at tick", &w.scrub);
  ImGui::SameLine();
  if (ImGui::SliderInt("##tick", &w.scrubTick, 0, static_cast<int>(last) + 60) || ImGui::IsItemEdited())
    w.changed = true;
  if (ImGui::IsItemDeactivatedAfterEdit() || ImGui::IsItemClicked()) w.changed = true;
  if (ImGui::TreeNodeEx("Texts", ImGuiTreeNodeFlags_DefaultOpen)) {
    for (size_t i = 0; i < l.texts.size(); ++i)
      ImGui::Text("%zu: %s", i, level_source::ToUtf8(l.texts[i].data()).c_str());
    ImGui::InputText("##text", w.newText, sizeof w.newText);
    ImGui::SameLine();
    if (ImGui::Button("Add text")) Do(w, "text add " + QuoteArgument(w.newText));
    ImGui::TreePop();
  }
  if (ImGui::TreeNodeEx("Events", ImGuiTreeNodeFlags_DefaultOpen)) {
    std::istringstream script(ScriptText(w.session->model));
    std::string row;
    for (int i = 0; std::getline(script, row); ++i) {
      ImGui::PushID(i);
      if (ImGui::SmallButton("x")) Do(w, "event delete " + std::to_string(i));
      ImGui::SameLine();
      ImGui::Text("%d: %s", i, row.c_str());
      ImGui::PopID();
    }
    ImGui::InputText("##event", w.eventLine, sizeof w.eventLine);
    ImGui::SameLine();
    if (ImGui::Button("Add event")) Do(w, std::string("event add ") + w.eventLine);
    ImGui::TreePop();
  }
  ImGui::End();
}

// The pack's slots, an import of a 128x128 PNG into one of them, and the pack saved beside the level.
void TexturesPanel(Window& w) {
  ImGui::Begin("Textures");
  for (int slot = 0; slot < kTextureSlots; ++slot) {
    ImGui::PushID(slot);
    if (slot % 4 != 0) ImGui::SameLine();
    const bool chosen = slot == w.textureSlot;
    if (ImGui::ImageButton(reinterpret_cast<ImTextureID>(w.slots[slot]), ImVec2(40, 40), ImVec2(0, 0),
                           ImVec2(1, 1), chosen ? 3 : 1))
      w.textureSlot = slot;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("slot %d", slot);
    ImGui::PopID();
  }
  ImGui::InputText("PNG", w.texturePng, sizeof w.texturePng);
  if (ImGui::Button("Import into the slot") &&
      Do(w, "texture import " + std::to_string(w.textureSlot) + " " + QuoteArgument(w.texturePng))) {
    w.slotFolder = "\x01";  // the slot pictures are made again
  }
  ImGui::SameLine();
  if (ImGui::Button("Save the pack")) Do(w, "texture save");
  ImGui::End();
}

void ProblemsPanel(Window& w) {
  ImGui::Begin("Problems");
  if (w.problems.empty()) ImGui::TextUnformatted("no problems");
  for (size_t i = 0; i < w.problems.size(); ++i) {
    const LevelProblem& p = w.problems[i];
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(p.text.c_str())) {
      w.sel = Selection{p.entity < 0 && p.portal < 0, p.cellX, p.cellY, p.cellX, p.cellY, p.entity, p.portal};
      w.tool = Tool::kSelect;
    }
    ImGui::PopID();
  }
  ImGui::End();
}

void ViewPanel(Window& w) {
  EditorModel& m = w.session->model;
  ImGui::Begin("3D view");
  const ImVec2 area = ImGui::GetContentRegionAvail();
  const float scale = area.x >= 3 * kScreenWidth && area.y >= 3 * kScreenHeight + 30 ? 3.0f : 2.0f;
  ImGui::Image(reinterpret_cast<ImTextureID>(w.viewTexture), ImVec2(kScreenWidth * scale, kScreenHeight * scale));
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::Button("Look from start")) {
    Do(w, "camera " + std::to_string(m.level.startX * 64 + 32) + " " + std::to_string(m.level.startY * 64 + 32) +
              " " + std::to_string(m.level.startAngle));
  }
  ImGui::SameLine();
  if (ImGui::Button("Look from selection")) {
    int32_t x = -1, y = -1;
    if (w.sel.entity >= 0) {
      x = m.level.entities[static_cast<size_t>(w.sel.entity)].x;
      y = m.level.entities[static_cast<size_t>(w.sel.entity)].y;
    } else if (w.sel.portal >= 0) {
      x = m.level.portals[static_cast<size_t>(w.sel.portal)].cellX * 64 + 32;
      y = m.level.portals[static_cast<size_t>(w.sel.portal)].cellY * 64 + 32;
    } else if (w.sel.rect) {
      x = w.sel.x0 * 64 + 32;
      y = w.sel.y0 * 64 + 32;
    }
    if (x >= 0)
      Do(w, "camera " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(m.camera.angle));
  }
  ImGui::Text("camera %d %d, angle %d", m.camera.x, m.camera.y, m.camera.angle);
  if (hovered) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    int forward =
        (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) - (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]);
    int turn =
        (keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) - (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]);
    if (forward != 0 || turn != 0) {
      const int32_t angle = (m.camera.angle + turn * kCameraTurn) & kAngleMask;
      const double a = angle * 6.283185307179586 / 512.0;
      const int32_t nx = m.camera.x + static_cast<int32_t>(std::lround(std::cos(a) * forward * kCameraStep));
      const int32_t ny = m.camera.y + static_cast<int32_t>(std::lround(std::sin(a) * forward * kCameraStep));
      // Slide along walls as the game does: each axis on its own.
      int32_t x = m.camera.x, y = m.camera.y;
      if (CameraMayStand(m.level, nx, y)) x = nx;
      if (CameraMayStand(m.level, x, ny)) y = ny;
      RunEditCommand(*w.session,
                     "camera " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(angle));
      w.changed = true;
    }
  }
  ImGui::End();
}

void PathDialog(Window& w) {
  if (w.pathAction != nullptr) ImGui::OpenPopup("File");
  if (ImGui::BeginPopupModal("File", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s FILE:", w.pathAction != nullptr ? w.pathAction : "");
    ImGui::SetNextItemWidth(420);
    const bool enter =
        ImGui::InputText("##path", w.pathInput, sizeof w.pathInput, ImGuiInputTextFlags_EnterReturnsTrue);
    if ((ImGui::Button("OK") || enter) && w.pathAction != nullptr) {
      if (Do(w, std::string(w.pathAction) + " " + QuoteArgument(w.pathInput))) RememberRecent(w, w.pathInput);
      w.pathAction = nullptr;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
      w.pathAction = nullptr;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void AskPath(Window& w, const char* action, const std::string& suggestion) {
  w.pathAction = action;
  std::snprintf(w.pathInput, sizeof w.pathInput, "%s", suggestion.c_str());
}

std::string SourcePathOf(const EditorModel& m) {
  if (m.path.empty()) return "level.toml";
  fs::path p = m.path;
  return p.replace_extension(".toml").string();
}

void Save(Window& w, bool askName) {
  const EditorModel& m = w.session->model;
  if (askName || m.path.empty() || fs::path(m.path).extension() != ".toml") {
    AskPath(w, "save", SourcePathOf(m));
  } else if (Do(w, "save " + QuoteArgument(m.path))) {
    RememberRecent(w, m.path);
  }
}

void Copy(Window& w, bool cut) {
  if (!w.sel.rect) return;
  Do(w, std::string(cut ? "cut " : "copy ") + std::to_string(w.sel.x0) + " " + std::to_string(w.sel.y0) + " " +
            std::to_string(w.sel.x1) + " " + std::to_string(w.sel.y1));
}

void Paste(Window& w) {
  const int32_t x = w.sel.rect ? w.sel.x0 : w.lastX >= 0 ? w.lastX : 1;
  const int32_t y = w.sel.rect ? w.sel.y0 : w.lastY >= 0 ? w.lastY : 1;
  Do(w, "paste " + std::to_string(x) + " " + std::to_string(y));
}

void DeleteSelection(Window& w) {
  if (w.sel.entity >= 0) {
    Do(w, "entity delete " + std::to_string(w.sel.entity));
  } else if (w.sel.portal >= 0) {
    Do(w, "portal delete " + std::to_string(w.sel.portal));
  } else if (w.sel.rect) {
    Do(w, "rect " + std::to_string(w.sel.x0) + " " + std::to_string(w.sel.y0) + " " + std::to_string(w.sel.x1) +
              " " + std::to_string(w.sel.y1) + " 0");
  }
  w.sel.entity = w.sel.portal = -1;
}

void Menus(Window& w) {
  EditorModel& m = w.session->model;
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("New", EditKeyOf(EditKeyAction::kNew))) Do(w, "new");
    if (ImGui::MenuItem("Open...", EditKeyOf(EditKeyAction::kOpen))) AskPath(w, "open", m.path);
    if (ImGui::MenuItem("Save", EditKeyOf(EditKeyAction::kSave))) Save(w, false);
    if (ImGui::MenuItem("Save As...", EditKeyOf(EditKeyAction::kSaveAs))) Save(w, true);
    if (ImGui::MenuItem("Build..."))
      AskPath(w, "build", fs::path(SourcePathOf(m)).replace_extension(".dat").string());
    if (ImGui::BeginMenu("Recent files", !w.recent.empty())) {
      for (const std::string& r : w.recent) {
        if (ImGui::MenuItem(r.c_str())) Do(w, "open " + QuoteArgument(r));
      }
      ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Quit")) w.askQuit = true;
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Edit")) {
    if (ImGui::MenuItem("Undo", EditKeyOf(EditKeyAction::kUndo), false, !m.undo.empty())) Do(w, "undo");
    if (ImGui::MenuItem("Redo", EditKeyOf(EditKeyAction::kRedo), false, !m.redo.empty())) Do(w, "redo");
    if (ImGui::MenuItem("Cut", EditKeyOf(EditKeyAction::kCut), false, w.sel.rect)) Copy(w, true);
    if (ImGui::MenuItem("Copy", EditKeyOf(EditKeyAction::kCopy), false, w.sel.rect)) Copy(w, false);
    if (ImGui::MenuItem("Paste", EditKeyOf(EditKeyAction::kPaste), false, m.clip.width > 0)) Paste(w);
    if (ImGui::MenuItem("Delete", EditKeyOf(EditKeyAction::kDelete))) DeleteSelection(w);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("View")) {
    if (ImGui::MenuItem("Zoom in")) w.zoom = std::min(w.zoom * 1.25f, 6.0f);
    if (ImGui::MenuItem("Zoom out")) w.zoom = std::max(w.zoom * 0.8f, 0.25f);
    if (ImGui::MenuItem("Reset zoom and pan")) {
      w.zoom = 1.0f;
      w.pan = ImVec2(8, 8);
    }
    const char* modes[] = {"Lighting: the level's", "Lighting: off", "Lighting: baked", "Lighting: dynamic"};
    for (int i = 0; i < 4; ++i) {
      if (ImGui::MenuItem(modes[i], nullptr, w.lightingMode == i - 1)) {
        w.lightingMode = i - 1;
        w.changed = true;
      }
    }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Play")) {
    if (ImGui::MenuItem("Test-play from the start", EditKeyOf(EditKeyAction::kTestPlay))) TestPlay(w, false);
    if (ImGui::MenuItem("Test-play from the camera", EditKeyOf(EditKeyAction::kTestPlayFromCamera)))
      TestPlay(w, true);
    if (ImGui::MenuItem("Test-play the cutscene")) TestPlay(w, false, true);
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

// A key of the key table as the window reads it: the modifiers and the key's scancode.
struct KeyBinding {
  bool ctrl = false;
  bool shift = false;
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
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
    b.key = SDL_GetScancodeFromName(keys.c_str());
    bindings.push_back(b);
  }
  return bindings;
}

void RunKeyAction(Window& w, EditKeyAction action) {
  switch (action) {
    case EditKeyAction::kNew: Do(w, "new"); break;
    case EditKeyAction::kOpen: AskPath(w, "open", w.session->model.path); break;
    case EditKeyAction::kSave: Save(w, false); break;
    case EditKeyAction::kSaveAs: Save(w, true); break;
    case EditKeyAction::kUndo: Do(w, "undo"); break;
    case EditKeyAction::kRedo: Do(w, "redo"); break;
    case EditKeyAction::kCopy: Copy(w, false); break;
    case EditKeyAction::kCut: Copy(w, true); break;
    case EditKeyAction::kPaste: Paste(w); break;
    case EditKeyAction::kDelete: DeleteSelection(w); break;
    case EditKeyAction::kTestPlay: TestPlay(w, false); break;
    case EditKeyAction::kTestPlayFromCamera: TestPlay(w, true); break;
    case EditKeyAction::kNone: break;
  }
}

void Shortcuts(Window& w) {
  static const std::vector<KeyBinding> bindings = KeyBindings();
  ImGuiIO& io = ImGui::GetIO();
  if (io.WantTextInput) return;
  for (const KeyBinding& b : bindings) {
    if (b.key != SDL_SCANCODE_UNKNOWN && ImGui::IsKeyPressed(b.key, false) && io.KeyCtrl == b.ctrl &&
        io.KeyShift == b.shift) {
      RunKeyAction(w, b.action);
    }
  }
}

void QuitDialog(Window& w) {
  if (w.askQuit) {
    if (!w.session->model.dirty) {
      w.quit = true;
      return;
    }
    ImGui::OpenPopup("Unsaved changes");
    w.askQuit = false;
  }
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted("The level has unsaved changes.");
    if (ImGui::Button("Save")) {
      Save(w, false);
      if (!w.session->model.dirty) w.quit = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard")) w.quit = true;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

void StatusLine(Window& w) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x, vp->Pos.y + vp->Size.y - 26));
  ImGui::SetNextWindowSize(ImVec2(vp->Size.x, 26));
  ImGui::Begin("status", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  const EditorModel& m = w.session->model;
  ImGui::Text("%s%s | %s%s%s", m.path.empty() ? "(new level)" : m.path.c_str(), m.dirty ? " *" : "",
              w.status.c_str(), w.session->view.status.empty() ? "" : " | view: ", w.session->view.status.c_str());
  ImGui::End();
}

void PlaceWindows() {
  const ImGuiCond once = ImGuiCond_FirstUseEver;
  ImGui::SetNextWindowPos(ImVec2(0, 22), once);
  ImGui::SetNextWindowSize(ImVec2(200, 380), once);
}

}  // namespace

int RunEditWindow(EditSession& session, const std::string& levelPath) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tarsk-edit: no window: %s\n", SDL_GetError());
    return 1;
  }
  auto w = std::make_unique<Window>();
  w->session = &session;
  // Hidden until the renderer is made: for an OpenGL renderer SDL replaces the window with a new one, and only
  // the final window may ever be seen.
  w->window = SDL_CreateWindow("tarsk-edit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                               kWindowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (w->window != nullptr) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (w->renderer == nullptr && w->window != nullptr) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (w->renderer == nullptr) {
    std::fprintf(stderr, "tarsk-edit: no window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_ShowWindow(w->window);
  w->viewTexture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kScreenWidth, kScreenHeight);
  SDL_SetTextureScaleMode(w->viewTexture, SDL_ScaleModeNearest);
  w->mapTexture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    kGridSize * kMapCellTexels, kGridSize * kMapCellTexels);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // The layout lives in the user's config folder, never in the working folder.
  const std::string config = ConfigFolder();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  if (!config.empty()) {
    std::error_code ignored;
    fs::create_directories(config, ignored);
    w->iniPath = config + "/tarsk-edit.ini";
    w->recentPath = config + "/tarsk-edit-recent.txt";
    io.IniFilename = w->iniPath.c_str();
  }
  LoadRecent(*w);
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForSDLRenderer(w->window);
  ImGui_ImplSDLRenderer_Init(w->renderer);

  if (!levelPath.empty()) {
    if (Do(*w, "open " + QuoteArgument(levelPath))) RememberRecent(*w, levelPath);
  }

  while (!w->quit) {
    // A few frames at the display's pace after each event or change (ImGui settles in two or three), then
    // an idle editor draws only a few frames a second.
    SDL_Event event;
    // A change waits for nothing: its view is asked for and drawn in this pass.
    const int wait = w->changed ? 0 : w->busyFrames > 0 ? kBusyWaitMs : kIdleWaitMs;
    w->busyFrames = std::max(0, w->busyFrames - 1);
    for (bool got = SDL_WaitEventTimeout(&event, wait) != 0; got; got = SDL_PollEvent(&event) != 0) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT) w->askQuit = true;
      w->busyFrames = kBusyFrames;
    }
    for (auto it = w->games.begin(); it != w->games.end();) {  // test-play games that ended, and their folders
      if (waitpid(it->pid, nullptr, WNOHANG) == it->pid) {
        std::error_code ignored;
        fs::remove_all(it->folder, ignored);
        it = w->games.erase(it);
      } else {
        ++it;
      }
    }
    if (w->playLights) {  // the lights' animation runs on in the view
      ++w->lightPhase;
      w->changed = true;
    }
    const bool newSlots = MakeSlotTextures(*w);
    if (w->changed || newSlots) {
      w->changed = false;
      PaintMap(*w);
      RefreshView(*w);
      w->problems = FindProblems(session.model, ContentFolderOf(session.model.path));
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The back end reads the pointer through SDL's global mouse state, which SDL's X11 driver refreshes only on
    // XInput2 raw events: pointers moved by XTest (remote desktops, xdotool) stay where they were. The window's
    // own motion events are always there, so while the pointer is over the window its position comes from them.
    if (SDL_GetMouseFocus() == w->window) {
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      ImGui::GetIO().MousePos = ImVec2(static_cast<float>(mx), static_cast<float>(my));
    }
    ImGui::NewFrame();
    Menus(*w);
    PlaceWindows();
    ToolsPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(0, 404), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(200, 178), ImGuiCond_FirstUseEver);
    PropertiesPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(202, 584), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(400, 240), ImGuiCond_FirstUseEver);
    ProblemsPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(604, 584), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, 240), ImGuiCond_FirstUseEver);
    LightingPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(986, 584), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(404, 240), ImGuiCond_FirstUseEver);
    CutscenePanel(*w);
    ImGui::SetNextWindowPos(ImVec2(0, 584), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(200, 240), ImGuiCond_FirstUseEver);
    TexturesPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(202, 22), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(530, 560), ImGuiCond_FirstUseEver);
    MapPanel(*w);
    ImGui::SetNextWindowPos(ImVec2(734, 22), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(656, 560), ImGuiCond_FirstUseEver);
    ViewPanel(*w);
    StatusLine(*w);
    Shortcuts(*w);
    PathDialog(*w);
    QuitDialog(*w);
    ImGui::Render();
    SDL_SetRenderDrawColor(w->renderer, 16, 16, 20, 255);
    SDL_RenderClear(w->renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(w->renderer);
  }

  StopLiveView(session.view);
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  for (SDL_Texture* t : w->slots) {
    if (t != nullptr) SDL_DestroyTexture(t);
  }
  SDL_DestroyTexture(w->viewTexture);
  SDL_DestroyTexture(w->mapTexture);
  SDL_DestroyRenderer(w->renderer);
  SDL_DestroyWindow(w->window);
  SDL_Quit();
  return 0;
}
