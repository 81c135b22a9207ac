// Internal to the Win32 back end: windows.h, brought in one way for every file here, and the handle
// helpers the files share. Nothing outside platform/win32 includes this.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform::win32 {

// The contract keeps an open file or process in an int. Windows handles carry only 32 significant bits
// (the same kernel handle is valid in 32- and 64-bit processes, sign-extended), so one round-trips through
// an int; INVALID_HANDLE_VALUE becomes -1, the contract's "none".
inline int HandleToInt(HANDLE handle) { return static_cast<int>(reinterpret_cast<INT_PTR>(handle)); }
inline HANDLE IntToHandle(int value) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value)); }

// A content path as the system opens it (files.cpp): the content folder chosen at start-up before a relative
// path under assets\, separators as given. False when the result does not fit in out.
bool InContentFolder(const char* path, char* out, size_t outSize);

}  // namespace platform::win32
