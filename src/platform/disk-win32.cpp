// The file system of Windows, behind FileSystem (file_system.h).
//
// Paths go to the system as the program forms them and the configuration
// gives them: drive letters, "\" between folders, relative to the current
// directory unless they are absolute.  Their bytes are the PC character set.
// The configuration is opened with the system's default sharing (others may
// read it meanwhile), the listings and the target letting others read and
// write them.  A name that is not there as written is looked up in its
// folder as DOS compares names (name_lookup.h), as on POSIX systems: the
// system's own comparison knows é from É, but not â from A.
//
// Its divisions, in this order:
//   1. Error numbers: a Windows error code as the program's error number.
//   2. Paths: the PC character set as UTF-16, the long "\\?\" form, and the
//      names Windows takes for devices.
//   3. Locks: LockFileEx on a byte of a file, and named objects for a
//      folder and for the target.
//   4. Open files: reading and writing at given offsets, cutting.
//   5. Names: the lookup without regard to case over this system's folders.
//   6. What --check examines: what a path names, and a folder's names.
//   7. The file system: FileSystem's calls, made of the divisions above.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/system-win32.h"
#include "screen/cp437.h"

namespace quarveld {

namespace win32 {

// ===========================================================================
// 1. Error numbers.

// Codes that the headers of the cross compiler may lack.
constexpr DWORD kVirusInfected = 225;
constexpr DWORD kVirusDeleted = 226;
constexpr DWORD kNoSuchDevice = 433;
constexpr DWORD kElevationRequired = 740;
constexpr DWORD kDiskQuotaExceeded = 1295;

// Every code an open, a read, a write or a cut of a file can end with, by
// what it means for the run.
int error_number(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return err::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_CANT_RESOLVE_FILENAME:  // links that loop
      return err::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_SHARING_BUFFER_EXCEEDED:
      return err::kTooManyFiles;
    // Something that is not a file the run may have: a folder, a device that
    // gives no file handle (the console), a pipe, a file it may not open.
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
    case ERROR_NOT_SUPPORTED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_INVALID_PASSWORD:
    case ERROR_BAD_FILE_TYPE:
    case ERROR_PIPE_BUSY:
    case ERROR_DIRECTORY:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_LOGON_FAILURE:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_FILE_ENCRYPTED:
    case kVirusInfected:
    case kVirusDeleted:
    case kElevationRequired:
      return err::kPathFileAccessError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_QUOTA:
      return err::kOutOfMemory;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_REM_NOT_LIST:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_DEVICE:
    case ERROR_CONNECTION_UNAVAIL:
    case ERROR_DEVICE_REMOVED:
    case kNoSuchDevice:
      return err::kDeviceUnavailable;
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_PAUSED:
    case ERROR_DRIVE_LOCKED:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return err::kPermissionDenied;
    case ERROR_NOT_READY:
    case ERROR_WRONG_DISK:
    case ERROR_NETWORK_BUSY:
    case ERROR_SEM_TIMEOUT:
    case ERROR_MEDIA_CHANGED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_OFFLINE:
      return err::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_FILE_INVALID:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
    case ERROR_UNRECOGNIZED_MEDIA:
      return err::kDiskMediaError;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case kDiskQuotaExceeded:
      return err::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:  // a name too long
    case ERROR_INVALID_PARAMETER:
      return err::kBadFileName;
    // The device failed, in a way it does not name more closely.
    case ERROR_INVALID_FUNCTION:
    case ERROR_BAD_COMMAND:
    case ERROR_BAD_LENGTH:
    case ERROR_OUT_OF_PAPER:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_NET_RESP:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BROKEN_PIPE:
    case ERROR_OPEN_FAILED:
    case ERROR_IO_DEVICE:
    default:
      return err::kDeviceIoError;
  }
}

// ===========================================================================
// 2. Paths.

namespace {
constexpr UINT kPcCodePage = 437;
}  // namespace

std::wstring from_pc_bytes(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) throw RunError(err::kBadFileName);
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  int n = ::MultiByteToWideChar(kPcCodePage, 0, bytes.data(), size, wide.data(), size);
  if (n <= 0) throw RunError(err::kBadFileName);
  wide.resize(static_cast<std::size_t>(n));
  return wide;
}

bool to_pc_bytes(std::wstring_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  BOOL lost = FALSE;
  int n = ::WideCharToMultiByte(kPcCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                nullptr, &lost);
  if (n <= 0 || lost) return false;
  bytes.resize(static_cast<std::size_t>(n));
  ::WideCharToMultiByte(kPcCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), n,
                        nullptr, &lost);
  return !lost;
}

std::wstring long_form(const std::wstring& path) {
  constexpr std::wstring_view kLong = L"\\\\?\\";
  constexpr std::wstring_view kDevice = L"\\\\.\\";
  if (path.empty() || path.starts_with(kLong) || path.starts_with(kDevice)) return path;
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) throw RunError(error_number(::GetLastError()));
  std::wstring full(size, L'\0');
  DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) throw RunError(error_number(::GetLastError()));
  full.resize(n);
  if (full.starts_with(kLong) || full.starts_with(kDevice)) return full;
  if (full.starts_with(L"\\\\")) return std::wstring(L"\\\\?\\UNC") + full.substr(1);
  return std::wstring(kLong) + full;
}

namespace {

// The name in capitals, for the letters a device name may hold.
std::wstring device_upper_case(std::wstring_view name) {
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
  std::wstring upper = device_upper_case(name);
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

}  // namespace win32

namespace {

using win32::Handle;

[[noreturn]] void raise_last_error() {
  throw RunError(win32::error_number(::GetLastError()));
}

// Which file on a disk `handle` is open on: the volume's serial number and
// the file's index on it.
std::optional<FileId> file_id(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// ===========================================================================
// 3. Locks.
//
// A file is locked with LockFileEx on one byte, through a handle that the
// FileLock keeps open; a folder, and the target, which must stay free to
// be renamed or removed, with a named object named after the file's number
// on its volume.  A check takes none of them (LockMode::kOpenOnly): none
// keeps a handle that the run would need to have open meanwhile.

// A named object kept for the file it stands for.
class NamedLock : public FileLock {
 public:
  NamedLock(Handle lock, FileId id) : lock_(std::move(lock)), id_(id) {}
  std::optional<FileId> id() const override { return id_; }

 private:
  Handle lock_;
  FileId id_;
};

// A handle kept open for the lock it carries.
class HandleLock : public FileLock {
 public:
  explicit HandleLock(Handle handle) : handle_(std::move(handle)), id_(file_id(handle_.get())) {}
  std::optional<FileId> id() const override { return id_; }

 private:
  Handle handle_;
  std::optional<FileId> id_;
};

// A lock that is a named object of the system, named after the file it
// stands for, so that it keeps nothing of the file open: others may still
// rename it or remove it and make it anew.  The name lives while a handle
// of the object is open.
// The name holds the path as well as the number (`path_key`, a hash of the
// file's final path), so that a number the volume gives again to another
// file after a rotation, elsewhere, never names a lock that is held.
std::unique_ptr<FileLock> lock_by_name_once(const wchar_t* kind, FileId id,
                                            std::uint64_t path_key) {
  // The names of all sessions first, so that a scheduled run and one at the
  // console meet; the session's own where this user may not make those.
  for (const wchar_t* space : {L"Global", L"Local"}) {
    wchar_t name[128];
    ::swprintf(name, sizeof name / sizeof name[0], L"%ls\\quarveld-%ls-%016llx-%016llx-%016llx",
               space, kind, static_cast<unsigned long long>(id.volume),
               static_cast<unsigned long long>(id.file), static_cast<unsigned long long>(path_key));
    Handle lock(::CreateMutexW(nullptr, FALSE, name));
    DWORD error = ::GetLastError();
    if (lock) {
      if (error == ERROR_ALREADY_EXISTS) throw RunError(err::kPermissionDenied);
      return std::make_unique<NamedLock>(std::move(lock), id);
    }
    if (error != ERROR_ACCESS_DENIED) return nullptr;
    // Refused: another user's run may hold the name, or this user may make
    // no name for all sessions.  A name that is there is held.
    Handle there(::OpenMutexW(SYNCHRONIZE, FALSE, name));
    if (there || ::GetLastError() == ERROR_ACCESS_DENIED) throw RunError(err::kPermissionDenied);
  }
  return nullptr;
}

// A byte far beyond any end of file is locked, so that the lock keeps other
// runs out without keeping anybody from reading the file.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Locks `handle`'s file, which the FileLock then keeps open: 70 when
// another handle holds the lock; null where the file system has no locks.
std::unique_ptr<FileLock> lock_handle_once(Handle& handle) {
  OVERLAPPED where = at(kLockOffset);
  if (!::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &where)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return nullptr;
    throw RunError(error == ERROR_IO_PENDING ? err::kPermissionDenied : win32::error_number(error));
  }
  return std::make_unique<HandleLock>(std::move(handle));
}

// The holder of a lock may be a check that takes it for a moment to see
// whether a run holds it: a lock that another holds is asked for again,
// 2 ms apart, for 100 ms before 70 is given.
template <class Take>
std::unique_ptr<FileLock> retried(Take take) {
  constexpr int kTries = 50;
  for (int tries = 1;; ++tries) {
    try {
      return take();
    } catch (const RunError& e) {
      if (e.number() != err::kPermissionDenied || tries == kTries) throw;
    }
    ::Sleep(2);
  }
}

std::unique_ptr<FileLock> lock_by_name(const wchar_t* kind, FileId id, std::uint64_t path_key) {
  return retried([&] { return lock_by_name_once(kind, id, path_key); });
}

std::unique_ptr<FileLock> lock_handle(Handle handle) {
  return retried([&] { return lock_handle_once(handle); });
}

// ===========================================================================
// 4. Open files.

// The bytes one ReadFile or WriteFile call is given of `size`: a DWORD
// counts them, so a call takes a gigabyte at most.
DWORD one_call(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// Reads and writes say where they go, so the handle's own file pointer is
// never relied on: reading keeps its position here, writing goes to the end.
class Win32File : public File {
 public:
  Win32File(Handle handle, bool on_disk)
      : owned_(std::move(handle)), handle_(owned_.get()), on_disk_(on_disk) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = read_at(position_, buffer, size);
    position_ += n;
    return n;
  }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    DWORD want = one_call(size);
    if (!::ReadFile(handle_, buffer, want, &got, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      raise_last_error();
    }
    return got;
  }

  std::size_t append(const char* buffer, std::size_t size) override {
    std::size_t taken = 0;
    short_write_error_ = err::kDiskFull;
    while (taken < size) {
      // An offset of all ones writes at the end of the file as it stands.
      OVERLAPPED end = at(~std::uint64_t{0});
      DWORD wrote = 0;
      DWORD want = one_call(size - taken);
      if (!::WriteFile(handle_, buffer + taken, want, &wrote, on_disk_ ? &end : nullptr)) {
        short_write_error_ = win32::error_number(::GetLastError());
        if (taken > 0) return taken;  // the short write itself is the failure
        throw RunError(short_write_error_);
      }
      if (wrote == 0) break;
      taken += wrote;
    }
    return taken;
  }

  int short_write_error() const override { return short_write_error_; }

  std::size_t write_at(std::uint64_t offset, const char* buffer, std::size_t size) override {
    std::size_t taken = 0;
    while (taken < size) {
      OVERLAPPED where = at(offset + taken);
      DWORD wrote = 0;
      DWORD want = one_call(size - taken);
      if (!::WriteFile(handle_, buffer + taken, want, &wrote, &where)) {
        if (taken > 0) return taken;
        raise_last_error();
      }
      if (wrote == 0) break;
      taken += wrote;
    }
    return taken;
  }

  std::uint64_t size() override {
    if (!on_disk_) return 0;  // a device such as NUL has no length
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) raise_last_error();
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  // The lock lives with a second handle of the file, which the FileLock
  // keeps open.
  std::unique_ptr<FileLock> lock(LockMode mode) override {
    if (mode != LockMode::kExclusive || !on_disk_) return nullptr;
    HANDLE kept = INVALID_HANDLE_VALUE;
    HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, handle_, process, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      raise_last_error();
    }
    return lock_handle(Handle(kept));
  }

  std::optional<FileId> id() override { return on_disk_ ? file_id(handle_) : std::nullopt; }

  void close() override {
    DWORD failure = owned_.close();
    if (failure == 0) return;
    bool no_room = failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL;
    throw RunError(no_room ? err::kDiskFull : err::kDeviceIoError);
  }

  void truncate(std::uint64_t length) override {
    if (!on_disk_) return;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
      raise_last_error();
    }
  }

 private:
  Handle owned_;
  HANDLE handle_;  // the owned handle, for the calls
  bool on_disk_;
  std::uint64_t position_ = 0;
  int short_write_error_ = err::kDiskFull;
};

// A search of a folder's entries, closed however the reading ends.
struct EndSearch {
  void operator()(HANDLE search) const { ::FindClose(search); }
};
using Search = std::unique_ptr<void, EndSearch>;

DWORD share_mode(Sharing sharing) {
  return sharing == Sharing::kReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
}

// ===========================================================================
// 5. Names.

// Names compared as the system compares them, without regard to case.
std::wstring upper_case(std::wstring name) {
  if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// Whether `path` (PC bytes) names something in the file system.
bool on_disk(const std::string& path) {
  return ::GetFileAttributesW(win32::long_form(win32::from_pc_bytes(path)).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

// The names of the entries of `folder` (PC bytes, ending in a separator or
// a drive's ":", or empty: the current folder) that have a form in the PC
// character set, with the system's upper-case form of every name in
// `system_keys` when it is given; false when it cannot be read.
bool folder_entries(const std::string& folder, std::vector<std::string>& names,
                    std::vector<std::wstring>* system_keys = nullptr) {
  names.clear();
  WIN32_FIND_DATAW found{};
  HANDLE first =
      ::FindFirstFileW(win32::long_form(win32::from_pc_bytes(folder + "*")).c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return false;
  Search search(first);
  do {
    std::string bytes;
    if (win32::to_pc_bytes(found.cFileName, bytes)) names.push_back(std::move(bytes));
    if (system_keys != nullptr) system_keys->push_back(upper_case(found.cFileName));
  } while (::FindNextFileW(search.get(), &found));
  return true;
}

// The two calls the lookup makes, on this system.
class Win32Folders : public FolderLister {
 public:
  bool is_separator(char c) const override { return c == '\\' || c == '/'; }
  bool exists(const std::string& path) const override { return on_disk(path); }
  bool list(const std::string& folder, std::vector<std::string>& names) const override {
    return folder_entries(folder, names);
  }
};

// `path` with each name that is not there as written replaced by the entry
// of its folder that DOS would take for it (name_lookup.h).  The drive and
// the root are taken as they are; a network path is left alone.
std::string dos_lookup_path(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return path;
  std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  return dos_lookup(path, start, Win32Folders());
}

// ===========================================================================
// 6. What --check examines.

// Knows every name of one folder both ways a name can be found: as the
// system compares names, and as DOS does (name_lookup.h).
class Win32FolderIndex : public FolderIndex {
 public:
  Win32FolderIndex(std::vector<std::wstring> system_keys, const std::vector<std::string>& names)
      : system_keys_(std::move(system_keys)), dos_names_(names) {
    std::sort(system_keys_.begin(), system_keys_.end());
  }
  bool may_hold(std::string_view name) const override {
    if (name.find('\0') != std::string_view::npos) return false;
    std::wstring wide = win32::from_pc_bytes(name);
    return std::binary_search(system_keys_.begin(), system_keys_.end(), upper_case(wide)) ||
           dos_names_.holds(name);
  }

 private:
  std::vector<std::wstring> system_keys_;  // each name upper case, sorted
  DosNames dos_names_;
};

// ===========================================================================
// 7. The file system.

class Win32FileSystem : public FileSystem {
 public:
  char separator() const override { return '\\'; }
  bool is_separator(char c) const override { return c == '\\'; }

  std::string current_directory() override {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring wide(size, L'\0');
    DWORD n = ::GetCurrentDirectoryW(size, wide.data());
    if (n == 0 || n >= size) raise_last_error();
    wide.resize(n);
    // The drive letter in capitals; no "\" at the end except at a root.
    if (wide.size() >= 2 && wide[1] == L':' && wide[0] >= L'a' && wide[0] <= L'z') {
      wide[0] = static_cast<wchar_t>(wide[0] - L'a' + L'A');
    }
    if (wide.size() > 3 && wide.back() == L'\\') wide.pop_back();
    std::string bytes;
    if (!win32::to_pc_bytes(wide, bytes)) throw RunError(err::kBadFileName);
    return bytes;
  }

  // Only a file on a disk can be read: a folder, a device or a pipe raises
  // 75.  A device's name is refused before anything is opened, so that
  // opening never waits.
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing sharing) override {
    std::wstring wide = given_path(path);
    if (win32::device_named(wide) != win32::Device::kNone) {
      throw RunError(err::kPathFileAccessError);
    }
    Handle file = open(win32::long_form(wide), GENERIC_READ, share_mode(sharing), OPEN_EXISTING);
    if (!on_disk(file.get())) throw RunError(err::kPathFileAccessError);
    return std::make_unique<Win32File>(std::move(file), true);
  }

  // A file on a disk, or NUL in any folder; any other device (the console,
  // a printer, a serial port: the modem), judged by its name before it is
  // opened, a folder, a pipe or a file with the read-only attribute raises
  // 75.
  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing sharing) override {
    std::wstring wide = given_path(path);
    switch (win32::device_named(wide)) {
      case win32::Device::kNull:
        // The null device itself, whatever folder the name was given in.
        return std::make_unique<Win32File>(
            open(L"NUL", GENERIC_READ | GENERIC_WRITE, share_mode(sharing), OPEN_EXISTING), false);
      case win32::Device::kOther:
        throw RunError(err::kPathFileAccessError);
      case win32::Device::kNone:
        break;
    }
    return open_writable(wide, share_mode(sharing), OPEN_ALWAYS);
  }

  // A file on a disk only; a device, NUL too, raises 75.
  std::unique_ptr<File> open_for_update(std::string_view path, bool create) override {
    std::wstring wide = given_path(path);
    if (win32::device_named(wide) != win32::Device::kNone) {
      throw RunError(err::kPathFileAccessError);
    }
    return open_writable(wide, share_mode(Sharing::kReadWrite),
                         create ? OPEN_ALWAYS : OPEN_EXISTING);
  }

  // Names here match whatever their case, so the path as given opens
  // the file a command names with it.
  std::string found_path(std::string_view path) override { return std::string(path); }

  PathFacts examine(std::string_view path) override {
    PathFacts facts;
    std::wstring given;
    try {
      given = given_path(path);
    } catch (const RunError& refused) {
      // A name no file can hold (64): what the opens raise, looked up as
      // nothing.
      facts.write_error = refused.number();
      return facts;
    }
    // A device is told by its name; Windows would show it as a file.
    switch (win32::device_named(given)) {
      case win32::Device::kNull:
        facts.kind = PathFacts::Kind::kOther;
        return facts;
      case win32::Device::kOther:
        facts.kind = PathFacts::Kind::kOther;
        facts.write_error = err::kPathFileAccessError;
        return facts;
      case win32::Device::kNone:
        break;
    }
    std::wstring wide = win32::long_form(given);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      int error = win32::error_number(::GetLastError());
      // A missing file in a folder that exists is created by the open.
      facts.write_error = error == err::kFileNotFound ? 0 : error;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      facts.kind = PathFacts::Kind::kFolder;
      facts.write_error = err::kPathFileAccessError;
    } else {
      facts.kind = PathFacts::Kind::kFile;
      if (attributes & FILE_ATTRIBUTE_READONLY) {
        facts.write_error = err::kPathFileAccessError;
      } else if (held_without_sharing(wide)) {
        facts.write_error = err::kPermissionDenied;
        facts.held_elsewhere = true;
      }
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) facts.id = id_of(wide);
    return facts;
  }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    std::string folder(path);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::vector<std::string> names;
    std::vector<std::wstring> system_keys;
    if (!folder_entries(folder, names, &system_keys)) return nullptr;
    return std::make_unique<Win32FolderIndex>(std::move(system_keys), names);
  }

  // A folder has no byte ranges to lock: its lock is a named object
  // named after the folder's number on its volume, which no renaming of a
  // file in it changes.
  std::unique_ptr<FileLock> lock_current_directory(LockMode mode) override {
    if (mode != LockMode::kExclusive) return nullptr;
    std::optional<FileId> id = id_of(L".");
    if (!id) return nullptr;
    // The current directory of a process cannot be removed: its number is
    // never given again while the run lasts.
    return lock_by_name(L"board", *id, 0);
  }

  // Locked by name too: a handle kept open would keep the file from being
  // removed and made anew by another program.
  std::unique_ptr<FileLock> lock_file(std::string_view path, LockMode mode) override {
    if (mode != LockMode::kExclusive) return nullptr;
    std::wstring wide;
    try {
      wide = win32::long_form(given_path(path));
    } catch (const RunError&) {
      return nullptr;
    }
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return nullptr;
    }
    std::optional<FileId> id;
    std::uint64_t path_key = 0;
    {
      // Closed again before the lock is taken.
      Handle handle = attribute_handle(wide);
      if (!handle) return nullptr;
      id = file_id(handle.get());
      if (!id) return nullptr;
      path_key = final_path_key(handle.get());
    }
    return lock_by_name(L"target", *id, path_key);
  }

 private:
  static Handle open(const std::wstring& wide, DWORD access, DWORD share, DWORD disposition) {
    Handle handle(::CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) raise_last_error();
    return handle;
  }

  // A file on a disk opened for reading and writing; a folder, a device, a
  // pipe or a file with the read-only attribute raises 75.  The system
  // refuses the attribute itself, but not where the superuser's permissions
  // stand in for it (Wine run as root).
  static std::unique_ptr<File> open_writable(const std::wstring& wide, DWORD share,
                                             DWORD disposition) {
    Handle file = open(win32::long_form(wide), GENERIC_READ | GENERIC_WRITE, share, disposition);
    if (!on_disk(file.get())) throw RunError(err::kPathFileAccessError);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) raise_last_error();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) throw RunError(err::kPathFileAccessError);
    return std::make_unique<Win32File>(std::move(file), true);
  }

  // Whether another program holds the file open with a share mode that
  // refuses the writing open: asked by that very open (same access and
  // share mode), which never creates or cuts the file and is closed at
  // once, unwritten.  Windows tells a share mode in no other way.
  static bool held_without_sharing(const std::wstring& wide) {
    Handle handle(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                share_mode(Sharing::kReadWrite), nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle) return false;
    DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  }

  // `wide` opened with a handle that may neither read nor write, which other
  // programs' share modes never refuse and which changes no time stamp;
  // empty when it opens nothing.
  static Handle attribute_handle(const std::wstring& wide) {
    return Handle(::CreateFileW(wide.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }

  // The volume's serial number and the file's index on it, asked through
  // an attribute handle.
  static std::optional<FileId> id_of(const std::wstring& wide) {
    Handle handle = attribute_handle(wide);
    if (!handle) return std::nullopt;
    return file_id(handle.get());
  }

  // A hash (FNV-1a) of the path of the file `handle` has open as the system
  // names it in the end, in capitals: links, short names, "." and ".." and
  // case resolved, so that every path that names the file now gives the
  // same key; 0 where the system cannot tell.
  static std::uint64_t final_path_key(HANDLE handle) {
    DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return 0;
    std::wstring path(size, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= size) return 0;
    path.resize(n);
    std::uint64_t key = 0xcbf29ce484222325u;
    for (wchar_t c : upper_case(path)) {
      key = (key ^ static_cast<std::uint64_t>(static_cast<std::uint16_t>(c))) * 0x100000001b3u;
    }
    return key;
  }

  static bool on_disk(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) raise_last_error();
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // The path as written, in the system's characters.  A ":" anywhere but
  // after a drive letter names no file (Windows would open a stream of the
  // file before it): 64, as a NUL byte is.
  static std::wstring given_path(std::string_view path) {
    std::string full(path);
    for (std::size_t i = full.find(':'); i != std::string::npos; i = full.find(':', i + 1)) {
      if (i != 1) throw RunError(err::kBadFileName);
    }
    return win32::from_pc_bytes(dos_lookup_path(full));
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace quarveld
