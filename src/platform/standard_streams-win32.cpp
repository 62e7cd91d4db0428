// Text on Windows: lines end with CR LF.  The bytes go out with WriteFile
// as they are formed here, so that no run-time library adds a CR of its own.

#include "platform/standard_streams.h"
#include "platform/system-win32.h"

namespace quarveld {

std::string_view text_line_end() {
  return "\r\n";
}

namespace {

bool write_all(DWORD which, std::string_view text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  std::string bytes = with_text_line_ends(text);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD wrote = 0;
    if (!::WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &wrote, nullptr) ||
        wrote == 0) {
      return false;
    }
    rest.remove_prefix(wrote);
  }
  return true;
}

}  // namespace

bool write_standard_output(std::string_view text) {
  return write_all(STD_OUTPUT_HANDLE, text);
}

void write_standard_error(std::string_view text) {
  write_all(STD_ERROR_HANDLE, text);
}

}  // namespace quarveld
