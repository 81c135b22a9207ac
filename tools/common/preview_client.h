// The editor's side of the preview protocol, for tarsk-preview, the tests and the benchmark: create the
// shared block, start the engine as its server, post requests, wait for frames, stop the server.
#pragma once

#include <cstdint>
#include <string>

#include "platform/editor_host.h"
#include "preview/preview_block.h"

struct LevelStaging;

struct PreviewClient {
  std::string name;               // block name, as the engine is given it
  PreviewBlock* block = nullptr;  // mapped read-write; null when not created
  platform::OwnedBlock mapping;   // the block's memory and name
  platform::ChildProcess server;  // the engine process, when one is running
  int exitCode = -1;              // the server's exit code once it ended; 128 + signal when killed by one
};

// Creates the shared block under name (which must not exist yet) of the block's size, maps it and
// fills magic, version, editorProcessId and previewState 0; every other byte is zero. False with a one-line
// reason in error.
bool CreatePreviewBlock(PreviewClient& client, const std::string& name, uint32_t editorProcessId,
                        std::string* error);

// Starts enginePath with the single argument "--preview:" + name, its idle sleeps kept as short as the
// system allows. False with a reason when it cannot start.
bool StartPreviewServer(PreviewClient& client, const std::string& enginePath, std::string* error);

// Fills the request fields from a staged level: grid, the entity records and count, colours, the lighting
// settings, lights and lightmap, and the camera at the centre of the start cell with the start angle.
// Clears the cutscene look and caption; textures, textureGeneration and lightPhase are left alone.
void FillPreviewRequest(PreviewBlock& block, const LevelStaging& level);

enum class PreviewWait {
  kFrameDone,    // previewState read 2: the frame is complete
  kServerEnded,  // the server ended first; client.exitCode says how
  kTimedOut,
};

// Posts the request (previewState 1) and waits for the frame, at most timeoutMs milliseconds. Without a
// server of its own (one started by someone else serves the block) only the time-out ends the wait early.
PreviewWait RequestPreviewFrame(PreviewClient& client, int timeoutMs);

// True once the server has ended (collecting its exit code); waits at most timeoutMs (0: just looks).
bool WaitForPreviewServer(PreviewClient& client, int timeoutMs);

// Asks the server to quit (previewState 3) and waits for it; returns its exit code, or -1 when it did not
// end within timeoutMs (it is then killed).
int StopPreviewServer(PreviewClient& client, int timeoutMs);

// Kills a server still running, unmaps and removes the block. Safe to call twice.
void ClosePreviewClient(PreviewClient& client);

// A block name no other process uses: prefix, this process id and a counter.
std::string UniquePreviewName(const char* prefix);
