#include "platform/device_names-win32.h"

#include <array>
#include <string>

namespace quarveld::win32 {

namespace {

// The name in capitals, for the letters a device name may hold.
std::wstring upper_case(std::wstring_view name) {
  std::wstring upper(name);
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return upper;
}

bool is_port_digit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00b9' || c == L'\u00b2' || c == L'\u00b3';
}

}  // namespace

Device device_named(std::wstring_view path) {
  // The last name: after the last "\" or "/", or after a drive's ":".
  std::size_t folder_end = path.find_last_of(L"\\/:");
  std::wstring_view name =
      folder_end == std::wstring_view::npos ? path : path.substr(folder_end + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  if (name.size() < 3 || name.size() > 7) return Device::kNone;
  std::wstring upper = upper_case(name);
  if (upper == L"NUL") return Device::kNull;
  static constexpr std::array<std::wstring_view, 5> kNamed = {L"CON", L"PRN", L"AUX", L"CONIN$",
                                                              L"CONOUT$"};
  for (std::wstring_view device : kNamed) {
    if (upper == device) return Device::kOther;
  }
  std::wstring_view port = std::wstring_view(upper).substr(0, 3);
  if (upper.size() == 4 && (port == L"COM" || port == L"LPT") && is_port_digit(upper[3])) {
    return Device::kOther;
  }
  return Device::kNone;
}

}  // namespace quarveld::win32
