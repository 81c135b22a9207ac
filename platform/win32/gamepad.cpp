// The gamepad through XInput, loaded when first asked for (xinput1_4.dll, else xinput9_1_0.dll, both part of
// Windows): the first controller attached is read. Looking for a controller where none is attached is slow
// in XInput, so while there is none the four slots are looked at only every two seconds (hot-plug).
#include <initializer_list>

#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "platform/win32/win32_platform.h"

// After windows.h: xinput.h needs its types.
#include <xinput.h>

namespace platform {
namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

constexpr DWORD kRescanMs = 2000;
constexpr DWORD kNoSlot = 0xFFFFFFFFu;

// The XInput button behind each bit of GamepadState::buttons, in the order of the pad codes.
constexpr WORD kButtonOfBit[pad::kPadButtonCount] = {
    XINPUT_GAMEPAD_A,
    XINPUT_GAMEPAD_B,
    XINPUT_GAMEPAD_X,
    XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_BACK,
    XINPUT_GAMEPAD_START,
    XINPUT_GAMEPAD_LEFT_SHOULDER,
    XINPUT_GAMEPAD_RIGHT_SHOULDER,
    XINPUT_GAMEPAD_LEFT_THUMB,
    XINPUT_GAMEPAD_RIGHT_THUMB,
    XINPUT_GAMEPAD_DPAD_UP,
    XINPUT_GAMEPAD_DPAD_DOWN,
    XINPUT_GAMEPAD_DPAD_LEFT,
    XINPUT_GAMEPAD_DPAD_RIGHT,
};

struct Pads {
  bool loaded = false;
  GetStateFunction getState = nullptr;
  DWORD slot = kNoSlot;  // the controller read, kNoSlot while none is attached
  DWORD lastScanAt = 0;
  bool scannedOnce = false;
};

Pads gPads;

void Load(Pads& p) {
  if (p.loaded) return;
  p.loaded = true;
  for (const char* library : {"xinput1_4.dll", "xinput9_1_0.dll"}) {
    HMODULE module = ::LoadLibraryA(library);
    if (module == nullptr) continue;
    p.getState =
        reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(::GetProcAddress(module, "XInputGetState")));
    if (p.getState != nullptr) return;
  }
}

// XInput's stick has y up and the triggers 0..255; the contract's has y down and 0..32767.
int32_t Downwards(SHORT up) { return up == -32768 ? 32767 : -static_cast<int32_t>(up); }
int32_t Trigger(BYTE value) { return static_cast<int32_t>(value) * 32767 / 255; }

}  // namespace

GamepadState ReadGamepad() {
  Pads& p = gPads;
  Load(p);
  GamepadState state;
  if (p.getState == nullptr) return state;
  XINPUT_STATE input{};
  if (p.slot != kNoSlot && p.getState(p.slot, &input) != ERROR_SUCCESS) p.slot = kNoSlot;
  if (p.slot == kNoSlot) {
    DWORD now = ::GetTickCount();
    if (p.scannedOnce && now - p.lastScanAt < kRescanMs) return state;
    p.scannedOnce = true;
    p.lastScanAt = now;
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT && p.slot == kNoSlot; ++slot) {
      if (p.getState(slot, &input) == ERROR_SUCCESS) p.slot = slot;
    }
    if (p.slot == kNoSlot) return state;
  }
  const XINPUT_GAMEPAD& pad = input.Gamepad;
  state.connected = 1;
  for (int bit = 0; bit < pad::kPadButtonCount; ++bit) {
    if ((pad.wButtons & kButtonOfBit[bit]) != 0) state.buttons |= 1u << bit;
  }
  state.stickX = pad.sThumbLX;
  state.stickY = Downwards(pad.sThumbLY);
  state.leftTrigger = Trigger(pad.bLeftTrigger);
  state.rightTrigger = Trigger(pad.bRightTrigger);
  return state;
}

}  // namespace platform
