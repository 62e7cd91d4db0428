// What the -win32 files share: <windows.h> without its clutter, the error
// table, and paths between the PC character set and the system's UTF-16.
//
// Only the -win32 files and their tests include this header.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace quarveld::win32 {

// The program's error number for a Windows error code (GetLastError).
int error_number(DWORD code);

// Bytes of the PC character set (code page 437) as UTF-16, so that a name
// with a byte above 127 reaches the file whose name holds that character.
// A NUL byte, which no file name can hold, raises 64.
std::wstring from_pc_bytes(std::string_view bytes);

// UTF-16 as bytes of the PC character set; false when a character has no
// form there.
bool to_pc_bytes(std::wstring_view text, std::string& bytes);

// Whether `handle` is a console (and not a file, a pipe or a device).
inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace quarveld::win32
