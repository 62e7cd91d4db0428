// What the -win32 files share: <windows.h> without its clutter, the owned
// handle, the error table, paths between the PC character set and the
// system's UTF-16, and the names Windows takes for devices.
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
#include <utility>

namespace quarveld::win32 {

// One open handle of the system, owned: closed once, when it is destroyed
// or earlier by close(), which hands the system's answer to the caller.  It
// can be moved but not copied, so every handle the program opens has one
// owner whatever path (an exception, a failed allocation) leaves the code
// that opened it.
class Handle {
 public:
  Handle() = default;
  // Takes `handle` over; INVALID_HANDLE_VALUE and null own nothing.
  explicit Handle(HANDLE handle) noexcept
      : handle_(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      discard();
      handle_ = other.release();
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { discard(); }

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

  // Closes the handle now: 0, or the system's error code for the failed
  // close.  The handle is gone either way.
  DWORD close() noexcept {
    HANDLE handle = release();
    if (handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle)) return 0;
    return ::GetLastError();
  }

  HANDLE release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  void discard() noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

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

// Device names.
//
// Windows opens a device, not a file, for a name such as CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 in any folder, in any case and with any
// extension (UPLOADS\CON.LST is the console), and CONIN$ and CONOUT$ name the
// console's two sides.  Such a name is judged by itself before anything is
// opened: no file system is asked, so the answer is the same in a check and
// in a run, and the same under Windows and Wine.
enum class Device {
  kNone,   // a file's name
  kNull,   // NUL, which takes every byte written and gives none
  kOther,  // the console, a printer or serial port: never a listing or a target
};

// The device that the last name of `path` stands for.  The name is read as
// Windows reads it: up to its first dot, without the blanks before that dot;
// COM and LPT take the digits 1 to 9 and the superscripts 1 to 3.
Device device_named(std::wstring_view path);

// Whether `handle` is a console (and not a file, a pipe or a device).
inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace quarveld::win32
