// The editor's side of the preview protocol over the shared block and the engine as a child process, through
// the editor-side services of platform/editor_host.h.
#include "tools/common/preview_client.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "app/launch_options.h"
#include "game/level_file.h"

namespace {

// Uses an engine process as a frame renderer through one shared memory block. Creating the block
// fills its identity fields and leaves the state word idle; the engine is then started with the
// block's name, the request fields are filled, and posting a request changes the state word and
// waits until it reads as done. The state word carries the hand-over between both sides, so its
// offset is what the wake and wait calls receive. Stopping posts a quit state and falls back to a
// kill, and closing releases the block.
constexpr size_t kStateOffset = offsetof(PreviewBlock, previewState);
constexpr uint32_t kFrameWaitUs = 1000;  // the server's end and the time-out are looked at this often

// Collects the server's end if it has come; true when it has (or when no server runs).
bool ReapServer(PreviewClient& client, bool block) {
  return platform::ChildProcessEnded(&client.server, block, &client.exitCode);
}

}  // namespace

bool CreatePreviewBlock(PreviewClient& client, const std::string& name, uint32_t editorProcessId,
                        std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (name.empty() || name.size() > static_cast<size_t>(kMaxPreviewNameChars)) {
    return fail("the block name must have 1 to 248 characters");
  }
  if (name.find_first_of("/\"") != std::string::npos) return fail("the block name may not hold '/' or '\"'");
  const char* reason = nullptr;
  if (!platform::CreateOwnedBlock(name.c_str(), kPreviewBlockBytes, &client.mapping, &reason)) return fail(reason);
  client.name = name;
  client.block = reinterpret_cast<PreviewBlock*>(client.mapping.bytes);  // a new block reads as zeros
  std::memcpy(client.block->magic, kPreviewMagic, sizeof kPreviewMagic);
  client.block->version = kPreviewVersion;
  client.block->editorProcessId = editorProcessId;
  // The state word is published after the identity fields, so a reader that acts on the state
  // finds them filled in.
  PublishPreviewState(*client.block, kPreviewIdle);
  return true;
}

bool StartPreviewServer(PreviewClient& client, const std::string& enginePath, std::string* error) {
  std::string argument = std::string(kPreviewArgumentPrefix) + client.name;
  const char* reason = nullptr;
  if (!platform::StartChildProcess(enginePath.c_str(), argument.c_str(), &client.server, &reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  // Forgets the code of an earlier server, so it cannot be taken for this one's.
  client.exitCode = -1;
  return true;
}

// Fill the block before RequestPreviewFrame posts it, not while a posted request is being served.
// A start in column 2 puts the camera at 2 * kCellSize + kCellSize / 2, the middle of that cell.
void FillPreviewRequest(PreviewBlock& block, const LevelStaging& level) {
  block.cameraX = static_cast<uint32_t>(level.startX * kCellSize + kCellSize / 2);
  block.cameraY = static_cast<uint32_t>(level.startY * kCellSize + kCellSize / 2);
  block.cameraAngle = static_cast<uint32_t>(level.startAngle);
  block.ceilingColour = level.header.ceilingColour;
  block.floorColour = level.header.floorColour;
  block.entityCount = static_cast<uint32_t>(level.entityCount);
  block.cutsceneLook = 0;
  block.cutsceneFade = 0;
  std::memset(block.caption, 0, sizeof block.caption);
  const LightingHeader& h = level.lightingHeader;
  block.lightingMode = static_cast<uint32_t>(h.mode);
  block.ambient = static_cast<uint32_t>(h.ambient);
  block.flashlightOn = static_cast<uint32_t>(h.flashlightOn);
  block.flashlightRange = static_cast<uint32_t>(h.flashlightRange);
  block.flashlightIntensity = static_cast<uint32_t>(h.flashlightIntensity);
  block.flashlightCone = static_cast<uint32_t>(h.flashlightCone);
  block.lightCount = static_cast<uint32_t>(level.lightCount);
  // The whole arrays are copied, not just the counted entries, so nothing of an earlier level
  // stays behind the counts.
  std::memcpy(block.grid, level.grid.cells, sizeof block.grid);
  std::memcpy(block.entities, level.entities, sizeof block.entities);
  std::memcpy(block.lights, level.lights, sizeof block.lights);
  std::memcpy(block.lightmap, level.lightmap, sizeof block.lightmap);
}

PreviewWait RequestPreviewFrame(PreviewClient& client, int timeoutMs) {
  PreviewBlock& block = *client.block;
  PublishPreviewState(block, kPreviewRequestPosted);
  platform::WakeOwnedBlockWord(client.mapping, kStateOffset);  // a server waiting for a request
  // Read once before the loop: without a server of its own ReapServer reports an end at once,
  // which would cut short the wait for a server someone else started.
  const bool ownServer = client.server.running;
  uint64_t deadline = platform::HostClockMs() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    const uint32_t state = LoadPreviewState(block);
    // Looked at before the server's end, so a frame finished just before the server exited still
    // counts.
    if (state == kPreviewFrameDone) return PreviewWait::kFrameDone;
    if (ownServer && ReapServer(client, false)) return PreviewWait::kServerEnded;
    if (platform::HostClockMs() >= deadline) return PreviewWait::kTimedOut;
    platform::WaitForOwnedBlockWord(client.mapping, kStateOffset, state, kFrameWaitUs);
  }
}

bool WaitForPreviewServer(PreviewClient& client, int timeoutMs) {
  uint64_t deadline = platform::HostClockMs() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    // Tested before the deadline, so a time-out of 0 still looks once.
    if (ReapServer(client, false)) return true;
    if (platform::HostClockMs() >= deadline) return false;
    platform::HostNap();
  }
}

int StopPreviewServer(PreviewClient& client, int timeoutMs) {
  if (client.block != nullptr) {
    PublishPreviewState(*client.block, kPreviewQuit);
    platform::WakeOwnedBlockWord(client.mapping, kStateOffset);
  }
  if (!WaitForPreviewServer(client, timeoutMs)) {
    platform::KillChildProcess(&client.server);
    return -1;
  }
  return client.exitCode;
}

void ClosePreviewClient(PreviewClient& client) {
  // The server goes before the block it works on, and the pointer is cleared last because it
  // points into the released mapping.
  platform::KillChildProcess(&client.server);
  platform::DestroyOwnedBlock(&client.mapping);
  client.block = nullptr;
}

std::string UniquePreviewName(const char* prefix) {
  // Atomic, so threads asking at once get different numbers: "p-4711-0", then "p-4711-1" in
  // process 4711.
  static std::atomic<uint32_t> counter{0};
  return std::string(prefix) + "-" + std::to_string(platform::CurrentProcessId()) + "-" +
         std::to_string(counter++);
}
