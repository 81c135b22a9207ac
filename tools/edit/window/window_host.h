// What a window back end gives the editor's window: the one system window with Dear ImGui's platform and
// renderer back ends on it, its events handed to ImGui through the press gate, the pictures the panels draw,
// and the keys by name. One file implements it per system: host_sdl.cpp (SDL2 and SDL's renderer) on Linux,
// host_win32.cpp (Win32 and OpenGL 2) on Windows. Everything else of the window is shared.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>

// Opens the window of the client size given, with ImGui's back ends ready on it (the ImGui context exists
// already). False with the reason in why.
bool OpenHostWindow(const char* title, int width, int height, std::string* why);
// Waits at most waitMs for events (0: only takes what is there) and hands them to ImGui; an event the press gate
// holds back waits for the next frame. True when any came; *closeAsked is set when the user asked to close the
// window.
bool PumpHostEvents(int waitMs, bool* closeAsked);
// Starts an ImGui frame (the back ends' and ImGui's NewFrame); what was pressed is seen then.
void NewHostFrame();
// Renders the ImGui frame and shows it.
void PresentHostFrame();
// Ends ImGui's back ends, the pictures and the window.
void CloseHostWindow();

// A picture the panels draw with ImGui::Image, width × height pixels. A blended picture keeps its pixels'
// alpha; an opaque one shows every pixel whole. Pictures are filtered nearest.
ImTextureID MakePicture(int width, int height, bool blended);
// Replaces a picture's pixels: width × height of 0xAARRGGBB, top row first (an opaque picture ignores AA).
void UpdatePicture(ImTextureID picture, const uint32_t* pixels, int width, int height);

// The key ImGui's io.KeysDown index is for the key of this name ("A".."Z", "0".."9", "F1".."F12", "Delete",
// "Return", "Escape", "Up", "Down", "Left", "Right", "=", "-"); -1 for a name the back end does not know.
int HostKeyIndex(const char* name);
