// TextFiles: the program's files, opened under small file numbers.
//
// Configuration, listings and the target are MS-DOS text files: lines end
// with CR LF and a Ctrl-Z ends the text.  Reading is buffered; writing is not:
// each write_lines hands its lines and their CR LF to the system at once, so
// what was written before a failure is in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/whole.h"
#include "platform/file_system.h"
#include "services/line_reader.h"

namespace quarveld {

class TextFiles {
 public:
  explicit TextFiles(FileSystem& disk,
                     std::size_t read_buffer_size = LineReader::kDefaultBufferSize)
      : disk_(disk), read_buffer_size_(read_buffer_size) {}

  // The lowest number, from 1, under which no file is open.  Reserves nothing.
  Whole free_file_number() const;

  // Every open raises 64 for an empty path or one holding "*" or "?", 55 when
  // f is in use, and the disk's error number when it refuses.  The input opens
  // raise 53 for a missing file; the others create it.
  void open_input(const Text& path, Whole f);
  void open_input_shared(const Text& path, Whole f);
  // Opens `path` under f for reading it and writing it in place, not at
  // its end (write_at, cut): a record the program keeps of its own, or a
  // file it cuts back.  With `create` a missing file is created; without,
  // that is 53.  75 for anything but a regular file; 75 too where the
  // system cannot write a file in place.
  void open_update(const Text& path, Whole f, bool create);
  // The length of open file f, and which file on a disk it is (nothing
  // where the system cannot tell), whatever it was opened for.
  std::uint64_t length(Whole f);
  std::optional<FileId> file_id(Whole f);
  // Writes `bytes` over file f (opened with open_update) from `offset` on;
  // 61 when the disk takes fewer.
  void write_at(Whole f, std::uint64_t offset, std::string_view bytes);
  // Cuts file f (opened with open_update) to `length` bytes.
  void cut(Whole f, std::uint64_t length);

  // How a writing open starts: at the file's end (when the file's last 256
  // bytes hold a Ctrl-Z, the file is cut there first, so the new lines are
  // its end), or emptying it.
  enum class WriteStart { kAppend, kRewrite };
  // What opening `path` for writing would meet, found without opening it
  // for writing, creating or cutting anything: what is there, and the error
  // number the open would raise, 0 when it would succeed.  The writing
  // opens raise that number before they open anything, so that a check
  // reporting it says what a run does.
  struct WritePlan {
    WriteStart start = WriteStart::kAppend;
    PathFacts facts;
    int error = 0;
    // The open must cut the file (to empty it, or at its Ctrl-Z), and the
    // file may only grow: 75.
    bool cut_refused = false;
  };
  WritePlan plan_writing(const Text& path, WriteStart start);
  // Opens `path` for writing under f as `plan` (made for that path) says:
  // raises the plan's error, else opens it as plan.start asks.
  void open_as_planned(const Text& path, Whole f, const WritePlan& plan);

  // Whether a block appended to open file f would first end the file's last
  // line: its text, up to where appending starts (a Ctrl-Z among its last
  // 256 bytes, else its end), is not empty and does not end with LF.
  bool last_line_unended(Whole f);

  // What `path` names and whether opening it for writing would be refused,
  // found without opening it: write_error is 64 for a name the opens refuse,
  // else the disk's answer.
  PathFacts examine(const Text& path);
  // The path of the file `path` opens, as the disk holds it, for a command
  // the sysop is told to type (FileSystem::found_path); `path` itself for a
  // name the opens refuse, or where nothing is there.
  std::string found_path(const Text& path);
  // One reading of the folder `path`, for looking up many names in it; null
  // when it is not a folder that can be read.
  std::unique_ptr<FolderIndex> index_folder(const Text& path) {
    return disk_.index_folder(path.view());
  }

  // The next line of input file f, without its line end.  Raises 62 at the
  // end, 15 for a line over 1006 characters, 52/54 for a wrong number.
  Text read_line(Whole f);
  // The same without making a Text: valid until the next read_line,
  // read_line_view or at_end of f.
  std::string_view read_line_view(Whole f);
  bool at_end(Whole f);
  // Up to `size` bytes of input file f (or one opened with open_update) from `offset` on, as they
  // are on the disk, line ends and Ctrl-Z included: for a look at how its lines end. Fewer only at
  // the file's end.  The line reading stays where it was.
  std::size_t read_bytes(Whole f, std::uint64_t offset, char* buffer, std::size_t size);
  // Whether input file f has lines ended by LF alone, as a Linux editor
  // saves them: its first 4096 bytes (up to a Ctrl-Z) hold an LF and no CR.
  // A run reads such a file as one long line.
  bool lf_line_ends(Whole f);
  // Hands the following lines of input file f to `take` until it gives false
  // or the file ends: read_line_view in one sweep, for whole readings.
  template <class Take>
  void for_each_line(Whole f, Take&& take) {
    input(f).reader->for_each_line(take);
  }
  // The reading of input file f, for loops written for a LineReader (its
  // for_each_stretch and for_each_line): valid until f is closed.
  LineReader& reading(Whole f) { return *input(f).reader; }

  // Writes each of `lines` with its CR LF, all handed to the disk in one
  // piece, so that a block of lines reaches the file whole and unbroken by
  // another program's appends.  The block starts on a line of its own: when
  // the file's last line has no line end, CR LF (or the LF after a lone CR)
  // goes first, in that same write.  Raises 61 when the disk takes fewer
  // bytes than it was given.
  void write_lines(Whole f, std::span<const Text> lines);
  // The bytes that write_lines would hand to output file f for `lines`, and
  // the handing over of such bytes, for a caller that must know them before
  // they are written (to keep a record of the block).
  std::string block_bytes(Whole f, std::span<const Text> lines);
  void write_block(Whole f, std::string_view bytes);
  // Where output file f stands: its length, and how many bytes this run has
  // written to it since it was opened.
  struct WriteMark {
    std::uint64_t length;
    std::uint64_t written;
  };
  WriteMark mark(Whole f);
  // Cuts output file f back to `mark`, taking back what this run wrote since;
  // left alone when another program has written to it meanwhile.  Raises
  // the disk's error number when the file refuses to be cut.
  void take_back(Whole f, WriteMark mark);

  // Locks the board as `mode` says for the rest of the run, until
  // close_all: its folder, the current directory, where the system can lock
  // a folder, else input file f (its configuration).  Whoever takes the
  // exclusive lock meanwhile (another run on the board) gets 70, and so
  // does this call when another holds it.  A folder's lock holds whatever
  // happens to the files in it (an editor that saves the configuration by
  // renaming a new file over it).  LockMode::kOpenOnly takes what the lock
  // keeps open, and no lock: a check needs as many files as a run does, and
  // keeps no run out.
  void lock_board(Whole f, LockMode mode);
  // Locks the target `path` as `mode` says for the rest of the run, as the
  // same file whatever path names it (another spelling, a link): 70 when
  // another run holds it.  With an exclusive lock, from now on each opening
  // for writing locks the file it opens unless it is the one locked already
  // (the target made anew meanwhile), so two runs never write one target at
  // once.  A target that is missing now is locked when a pass creates it;
  // one that is no file on a disk (a device) is not locked, and one that
  // cannot be opened now is left to the pass that opens it to report.
  void lock_target(const Text& path, LockMode mode);
  // Whether another holds now the exclusive lock that lock_board takes (the
  // current directory's, else that of the file `config`), or that
  // lock_target takes for `path`: looked at by taking the lock and giving it
  // back at once, which a run that meets it waits out (the lock is asked for
  // again for a moment).  False where nothing would be locked.
  bool board_held(const Text& config);
  bool target_held(const Text& path);

  // Closes f; a number with no open file is ignored.  Raises what the
  // system answers to the close (61 when a disk that writes late had no
  // room, 57 for any other failure); f is closed either way.
  void close_file(Whole f);
  // Closes every file without looking at what the closes answer, and gives
  // up the run's locks.
  void close_all();

 private:
  enum class Kind { kInput, kOutput, kUpdate };
  struct OpenFile {
    Kind kind;
    std::unique_ptr<File> file;
    std::unique_ptr<LineReader> reader;
    std::uint64_t written = 0;  // bytes the disk took from write_lines
    // The length mark() found, while nothing has been written since: where
    // the next write's room is set aside.
    std::optional<std::uint64_t> marked_length{};
    // Which file it is, once looked up.
    std::optional<FileId> id{};
    // Whether the run may read it; a target it may only write is opened for
    // writing alone.
    bool readable = true;
    // The length at which the open found the file ending in CR LF (or, for
    // a file it may not read, where this run's last block left it), until
    // something is written.
    std::optional<std::uint64_t> lf_end{};
  };

  static bool acceptable_name(const Text& path);
  void check_open(const Text& path, Whole f) const;
  void open_reading(const Text& path, Whole f, Sharing sharing);
  File& open_writing(const Text& path, Whole f);
  // The file open under f, or null.
  OpenFile* find(Whole f) const;
  void place(Whole f, std::unique_ptr<OpenFile> file);
  // The file open under f, opened as `kind` (input, output, update) or as
  // anything.
  OpenFile& opened_as(Whole f, Kind kind);
  OpenFile& input(Whole f);
  OpenFile& output(Whole f);
  OpenFile& update(Whole f);
  OpenFile& any(Whole f);
  // Hands `bytes` to output file `out` in one write; when the disk takes
  // fewer, raises what stopped it (File::short_write_error).
  static void hand_over(OpenFile& out, std::string_view bytes);
  // Closes f without looking at the close, when another failure is the one
  // being reported.
  void drop_file(Whole f);
  // Locks `file`, just opened at `path`, as the run's target unless it is
  // Locks `file`, just opened at `path`, as the run's target unless it is
  // the file locked already; gives which file it is.
  std::optional<FileId> lock_opened_target(File& file, const Text& path);

  FileSystem& disk_;
  std::size_t read_buffer_size_;
  // Indexed by file number - 1; file numbers are small, so this stays short
  // and a lookup per line costs nothing.
  std::vector<std::unique_ptr<OpenFile>> open_;
  std::unique_ptr<FileLock> run_lock_;
  // Whether the target is locked for the run, and its lock.
  bool target_locking_ = false;
  std::unique_ptr<FileLock> target_lock_;
  // Where this run's last block left a file it may write but not read: an
  // append there needs no look at how the file ends.
  struct LeftEnd {
    FileId id;
    std::uint64_t length;
  };
  std::optional<LeftEnd> left_end_;
};

}  // namespace quarveld
