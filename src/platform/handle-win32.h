// Handle: one open handle of the Windows system, owned (the counterpart of
// descriptor-posix.h).
#pragma once

#include <utility>

#include "platform/system-win32.h"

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

}  // namespace quarveld::win32
