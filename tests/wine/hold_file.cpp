// Holds a file open as another program may: for reading, sharing it with
// nobody, until a second file is there (or a minute has passed).
//   hold_file FILE RELEASE
// Prints "holding" on standard output once the file is open; exits 1 when
// it cannot be opened.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE held = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::printf("cannot open: %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  for (int waited = 0; waited < 60000; waited += 50) {
    if (::GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(50);
  }
  ::CloseHandle(held);
  return 0;
}
