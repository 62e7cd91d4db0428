// Windows device names, for file_system-win32.cpp only.
//
// Windows opens a device, not a file, for a name such as CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 in any folder, in any case and with any
// extension (UPLOADS\CON.LST is the console), and CONIN$ and CONOUT$ name the
// console's two sides.  Such a name is judged by itself before anything is
// opened: no file system is asked, so the answer is the same in a check and
// in a run, and the same under Windows and Wine.
#pragma once

#include <string_view>

namespace quarveld::win32 {

enum class Device {
  kNone,   // a file's name
  kNull,   // NUL, which takes every byte written and gives none
  kOther,  // the console, a printer or serial port: never a listing or a target
};

// The device that the last name of `path` stands for.  The name is read as
// Windows reads it: up to its first dot, without the blanks before that dot;
// COM and LPT take the digits 1 to 9 and the superscripts 1 to 3.
Device device_named(std::wstring_view path);

}  // namespace quarveld::win32
