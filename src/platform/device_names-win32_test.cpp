// Which names Windows takes for devices: by the last name of a path alone.
#include "platform/system-win32.h"

#include <gtest/gtest.h>

#include <string>

namespace quarveld::win32 {
namespace {

struct NameCase {
  const wchar_t* path;
  Device device;
};

TEST(DeviceNames, TheLastNameOfAPathTellsTheDevice) {
  const NameCase cases[] = {
      // The null device, in any case, folder or extension.
      {L"NUL", Device::kNull},
      {L"nul.txt", Device::kNull},
      {L"C:\\BBS\\Nul", Device::kNull},
      {L"NUL .LST", Device::kNull},
      // The console, the printer, the ports.
      {L"CON", Device::kOther},
      {L"con", Device::kOther},
      {L"UPLOADS\\CON.LST", Device::kOther},
      {L"UPLOADS/con.lst", Device::kOther},
      {L"C:CON", Device::kOther},
      {L"CON.", Device::kOther},
      {L"CON  ", Device::kOther},
      {L"CON .TXT", Device::kOther},
      {L"CONOUT$", Device::kOther},
      {L"conin$", Device::kOther},
      {L"PRN", Device::kOther},
      {L"AUX.LOG", Device::kOther},
      {L"COM1", Device::kOther},
      {L"com9.log", Device::kOther},
      {L"LPT1", Device::kOther},
      {L"D:\\SPOOL\\lpt9", Device::kOther},
      {L"COM\u00b9", Device::kOther},
      {L"LPT\u00b3.TXT", Device::kOther},
      // Files: names that only look like devices, and devices as folders.
      {L"COM0", Device::kNone},
      {L"LPT0", Device::kNone},
      {L"COM10", Device::kNone},
      {L"COM", Device::kNone},
      {L"CONSOLE", Device::kNone},
      {L"CON1", Device::kNone},
      {L"XCON", Device::kNone},
      {L" CON", Device::kNone},
      {L"NULL", Device::kNone},
      {L"AUX_LOG", Device::kNone},
      {L"CON\\DIR001", Device::kNone},
      {L"UPLOADS\\NEWUPLDS", Device::kNone},
      {L"UPLOADS\\", Device::kNone},
      {L"DIRS/\\DIR001", Device::kNone},
      {L"", Device::kNone},
  };
  for (const NameCase& c : cases) {
    std::wstring path(c.path);
    EXPECT_EQ(device_named(path), c.device)
        << "path of " << path.size() << " characters: " << std::string(path.begin(), path.end());
  }
}

}  // namespace
}  // namespace quarveld::win32
