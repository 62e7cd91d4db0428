/*
 * Turns an error number into the phrase a report prints, through one constant table and a linear
 * search in it. A lookup gives a row, the calling function picks its column, an empty listing or
 * target column gives way to a general phrase, and the mark is filled in last. Words for a target
 * look at the facts of the path first, because one number can have several causes there, and fall
 * back to the table when no fact decides. The table is constant, so calls may come in any order.
 */
#include "failure/error_words.h"

#include <algorithm>

#include "base/run_error.h"
#include "platform/platform.h"

namespace quarveld {

namespace {

// The run column must be filled in each row, as run_words has no general phrase to put in its
// place.
constexpr ErrorWords kWords[] = {
    {err::kIllegalFunctionCall, "Illegal function call", true,
     "a colour or a screen position out of range", "", ""},
    {err::kOverflow, "Overflow", false,
     "a number outside -32768..32767, or a listing of more than 32767 entries",
     "more than 32767 entries", ""},
    {err::kOutOfMemory, "Out of memory", false, "out of memory", "", ""},
    {err::kStringTooLong, "String too long", false,
     "a line over 1006 characters, a path that long, or LF-only line ends",
     "a line over 1006 characters, or a path that long", ""},
    {err::kBadFileNumber, "Bad file number", true, "a file number used wrongly", "", ""},
    {err::kFileNotFound, "File not found", false, "error 53, the file is missing", "not found", ""},
    {err::kBadFileMode, "Bad file mode", true, "a file number used wrongly", "", ""},
    {err::kFileAlreadyOpen, "File already open", true, "a file number used wrongly", "", ""},
    {err::kDeviceIoError, "Device I/O error", false, "the disk failed", "", ""},
    {err::kDiskFull, "Disk full", false,
     "the disk is full, or the job's file-size limit is reached", "", ""},
    {err::kInputPastEnd, "Input past end", false, "fewer than 11 lines, or LF-only line ends", "",
     ""},
    {err::kBadFileName, "Bad file name", false, "an empty name, or one holding {names}",
     "not a usable file name (holding {names})",
     "not a usable file name (empty, or holding {names})"},
    {err::kTooManyFiles, "Too many files", false, "no file handle left", "", ""},
    {err::kDeviceUnavailable, "Device unavailable", false, "the device is unavailable", "", ""},
    {err::kPermissionDenied, "Permission denied", false,
     "held by another run or another program, or on a read-only disk", "held by another program",
     "on a read-only disk"},
    {err::kDiskNotReady, "Disk not ready", false, "no medium in the drive", "",
     "on a drive that holds no medium"},
    {err::kDiskMediaError, "Disk media error", false, "the disk cannot be read", "", ""},
    {err::kPathFileAccessError, "Path/file access error", false,
     "read-only, refused, or a folder, a pipe or a device where a file should be",
     "not a plain file (a folder, a pipe, a device), or reading it is refused", "read-only"},
    {err::kPathNotFound, "Path not found", false, "error 76, a folder on the path is missing",
     "its folder is not found", "its folder is not found"},
};

// Handed out by reference for a number without a row, so its own number reads 0, not the number
// asked for. Its empty columns come out as "cannot be read" and "cannot be written".
constexpr ErrorWords kOther = {0, "", false, "a failure of the system", "", ""};

// `words` with its mark in the system's words.
std::string expanded(std::string_view words) {
  constexpr std::string_view kNames = "{names}";
  std::string text(words);
  // Only the first mark is replaced, which is enough while no column holds two; words without a
  // mark pass unchanged.
  if (std::size_t at = text.find(kNames); at != std::string::npos) {
    text.replace(at, kNames.size(), unusable_name_characters());
  }
  return text;
}

}  // namespace

std::span<const ErrorWords> error_words() {
  return kWords;
}

const ErrorWords& words_for(int number) {
  const ErrorWords* row =
      std::find_if(std::begin(kWords), std::end(kWords),
                   [number](const ErrorWords& w) { return w.number == number; });
  // The end of the table is no row, so it must be tested before the dereference.
  return row == std::end(kWords) ? kOther : *row;
}

std::string run_words(int number) {
  return expanded(words_for(number).run);
}

std::string listing_words(int number) {
  std::string_view words = words_for(number).listing;
  return expanded(words.empty() ? "cannot be read" : words);
}

std::string target_words(int number, const PathFacts& facts) {
  // Tested before the table, whose "its folder is not found" would point at the folder of the path
  // itself.
  if (number == err::kPathNotFound && facts.dangling_link) {
    return "a link to a file whose folder is not found";
  }
  if (number == err::kPermissionDenied && facts.held_elsewhere) return "held by another program";
  if (number == err::kPathFileAccessError) {
    switch (facts.kind) {
      case PathFacts::Kind::kFolder:
        return "a folder";
      // Nothing exists under that name yet, so the refusal is put down to the folder it would be
      // created in.
      case PathFacts::Kind::kMissing:
        return "its folder may not be written to";
      case PathFacts::Kind::kOther:
        return std::string(special_file_kinds());
      // A plain file leaves the switch and gets the table's "read-only".
      case PathFacts::Kind::kFile:
        break;
    }
  }
  std::string_view words = words_for(number).target;
  return expanded(words.empty() ? "cannot be written" : words);
}

}  // namespace quarveld
