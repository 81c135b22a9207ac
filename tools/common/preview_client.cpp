// The editor's side of the preview protocol over POSIX shared memory and a child process.
#include "tools/common/preview_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "app/launch_options.h"
#include "game/level_file.h"

namespace {

constexpr long kPollNanoseconds = 50'000;  // between looks at previewState while a frame is rendered

uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1'000'000u;
}

void Nap() {
  timespec wait{0, kPollNanoseconds};
  nanosleep(&wait, nullptr);
}

std::string ObjectName(const std::string& name) { return "/" + name; }

// Collects the server's end if it has come; true when it has.
bool ReapServer(PreviewClient& client, bool block) {
  if (client.server < 0) return true;
  int status = 0;
  pid_t got = waitpid(client.server, &status, block ? 0 : WNOHANG);
  if (got == 0) return false;
  if (got < 0) {
    if (errno == EINTR) return false;
    client.exitCode = -1;
  } else if (WIFEXITED(status)) {
    client.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    client.exitCode = 128 + WTERMSIG(status);
  }
  client.server = -1;
  return true;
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
  int fd = shm_open(ObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return fail("cannot create the shared block '" + name + "': " + std::strerror(errno));
  if (ftruncate(fd, static_cast<off_t>(kPreviewBlockBytes)) != 0) {
    std::string why = std::strerror(errno);
    close(fd);
    shm_unlink(ObjectName(name).c_str());
    return fail("cannot size the shared block: " + why);
  }
  void* bytes = mmap(nullptr, kPreviewBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (bytes == MAP_FAILED) {
    shm_unlink(ObjectName(name).c_str());
    return fail(std::string("cannot map the shared block: ") + std::strerror(errno));
  }
  client.name = name;
  client.block = static_cast<PreviewBlock*>(bytes);  // a new object reads as zeros
  std::memcpy(client.block->magic, kPreviewMagic, sizeof kPreviewMagic);
  client.block->version = kPreviewVersion;
  client.block->editorProcessId = editorProcessId;
  PublishPreviewState(*client.block, kPreviewIdle);
  return true;
}

bool StartPreviewServer(PreviewClient& client, const std::string& enginePath, std::string* error) {
  std::string argument = std::string(kPreviewArgumentPrefix) + client.name;
  char* argv[] = {const_cast<char*>(enginePath.c_str()), argument.data(), nullptr};
  // Linux lets a sleep end up to the thread's timer slack late (50 µs by default), and a child starts with
  // the slack of the thread that made it: the server's 1 ms idle sleeps get the least there is.
  int previousSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  pid_t pid = -1;
  int result = posix_spawn(&pid, enginePath.c_str(), nullptr, nullptr, argv, environ);
  if (previousSlack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previousSlack), 0, 0, 0);
  if (result != 0) {
    if (error != nullptr) *error = "cannot start the engine '" + enginePath + "': " + std::strerror(result);
    return false;
  }
  client.server = pid;
  client.exitCode = -1;
  return true;
}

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
  std::memcpy(block.grid, level.grid.cells, sizeof block.grid);
  std::memcpy(block.entities, level.entities, sizeof block.entities);
  std::memcpy(block.lights, level.lights, sizeof block.lights);
  std::memcpy(block.lightmap, level.lightmap, sizeof block.lightmap);
}

PreviewWait RequestPreviewFrame(PreviewClient& client, int timeoutMs) {
  PreviewBlock& block = *client.block;
  PublishPreviewState(block, kPreviewRequestPosted);
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    if (LoadPreviewState(block) == kPreviewFrameDone) return PreviewWait::kFrameDone;
    if (ReapServer(client, false)) return PreviewWait::kServerEnded;
    if (NowMs() >= deadline) return PreviewWait::kTimedOut;
    Nap();
  }
}

bool WaitForPreviewServer(PreviewClient& client, int timeoutMs) {
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    if (ReapServer(client, false)) return true;
    if (NowMs() >= deadline) return false;
    Nap();
  }
}

int StopPreviewServer(PreviewClient& client, int timeoutMs) {
  if (client.block != nullptr) PublishPreviewState(*client.block, kPreviewQuit);
  if (!WaitForPreviewServer(client, timeoutMs)) {
    kill(client.server, SIGKILL);
    ReapServer(client, true);
    return -1;
  }
  return client.exitCode;
}

void ClosePreviewClient(PreviewClient& client) {
  if (client.server >= 0) {
    kill(client.server, SIGKILL);
    ReapServer(client, true);
  }
  if (client.block != nullptr) {
    munmap(client.block, kPreviewBlockBytes);
    shm_unlink(ObjectName(client.name).c_str());
    client.block = nullptr;
  }
}

std::string UniquePreviewName(const char* prefix) {
  static std::atomic<uint32_t> counter{0};
  return std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}
