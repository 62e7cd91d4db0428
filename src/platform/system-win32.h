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

// `path` as the system opens paths of any length, up to its 32,767
// characters and not only 260: made whole (from the current directory, its
// "/" as "\", its "." and ".." gone, as Windows reads any path) and given
// the "\\?\" form; a network path \\SERVER\SHARE\... becomes
// \\?\UNC\SERVER\SHARE\....  A path in that form already, or one that
// Windows takes for a device (\\.\COM1), is kept as it is.  Raises the
// error number of the system's refusal.
std::wstring long_form(const std::wstring& path);

// Whether `handle` is a console (and not a file, a pipe or a device).
inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace quarveld::win32
