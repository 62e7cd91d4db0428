#include "services/text_files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/run_error.h"

namespace quarveld {

namespace {
constexpr std::size_t kAppendWindow = 256;
}  // namespace

Whole TextFiles::free_file_number() const {
  std::size_t i = 0;
  while (i < open_.size() && open_[i] != nullptr) ++i;
  return Whole(static_cast<int>(i) + 1);
}

TextFiles::OpenFile* TextFiles::find(Whole f) const {
  std::size_t i = static_cast<std::size_t>(f.value() - 1);
  return f.value() >= 1 && i < open_.size() ? open_[i].get() : nullptr;
}

bool TextFiles::acceptable_name(const Text& path) {
  return !path.empty() && path.view().find_first_of("*?") == std::string_view::npos;
}

void TextFiles::check_open(const Text& path, Whole f) const {
  if (!acceptable_name(path)) throw RunError(err::kBadFileName);
  if (f.value() < 1) throw RunError(err::kBadFileNumber);
  if (find(f) != nullptr) throw RunError(err::kFileAlreadyOpen);
}

void TextFiles::open_reading(const Text& path, Whole f, Sharing sharing) {
  check_open(path, f);
  auto entry = std::make_unique<OpenFile>(
      OpenFile{Kind::kInput, disk_.open_for_reading(path.view(), sharing), nullptr});
  entry->reader = std::make_unique<LineReader>(*entry->file, read_buffer_size_);
  place(f, std::move(entry));
}

File& TextFiles::open_writing(const Text& path, Whole f) {
  check_open(path, f);
  auto entry = std::make_unique<OpenFile>(
      OpenFile{Kind::kOutput, disk_.open_for_writing(path.view(), Sharing::kReadWrite), nullptr});
  File& file = *entry->file;
  if (target_locking_) entry->id = lock_opened_target(file, path);
  place(f, std::move(entry));
  return file;
}

void TextFiles::open_update(const Text& path, Whole f, bool create) {
  check_open(path, f);
  std::unique_ptr<File> file = disk_.open_for_update(path.view(), create);
  if (file == nullptr) throw RunError(err::kPathFileAccessError);
  place(f, std::make_unique<OpenFile>(OpenFile{Kind::kUpdate, std::move(file), nullptr}));
}

std::uint64_t TextFiles::length(Whole f) {
  return any(f).file->size();
}

std::optional<FileId> TextFiles::file_id(Whole f) {
  OpenFile& open = any(f);
  if (!open.id) open.id = open.file->id();
  return open.id;
}

void TextFiles::write_at(Whole f, std::uint64_t offset, std::string_view bytes) {
  if (update(f).file->write_at(offset, bytes.data(), bytes.size()) < bytes.size()) {
    throw RunError(err::kDiskFull);
  }
}

void TextFiles::cut(Whole f, std::uint64_t length) {
  update(f).file->truncate(length);
}

void TextFiles::open_input(const Text& path, Whole f) {
  open_reading(path, f, Sharing::kPlatformDefault);
}
void TextFiles::open_input_shared(const Text& path, Whole f) {
  open_reading(path, f, Sharing::kReadWrite);
}

namespace {

// The offset of the first Ctrl-Z among the file's last 256 bytes, where
// appended lines go instead of its end; nothing when there is none.  When
// there is none and the file ends in CR LF, `lf_end` becomes the length, so
// that the last line need not be looked at again for its end.
std::optional<std::uint64_t> closing_ctrl_z(File& file,
                                            std::optional<std::uint64_t>* lf_end = nullptr) {
  std::uint64_t size = file.size();
  std::uint64_t from = size > kAppendWindow ? size - kAppendWindow : 0;
  char window[kAppendWindow];
  std::size_t got = file.read_at(from, window, static_cast<std::size_t>(size - from));
  const void* z = std::memchr(window, kCtrlZ, got);
  if (z == nullptr) {
    if (lf_end != nullptr && got >= 2 && got == size - from && window[got - 2] == '\r' &&
        window[got - 1] == '\n') {
      *lf_end = size;
    }
    return std::nullopt;
  }
  return from + static_cast<std::uint64_t>(static_cast<const char*>(z) - window);
}

}  // namespace

TextFiles::WritePlan TextFiles::plan_writing(const Text& path, WriteStart start) {
  WritePlan plan{start, examine(path)};
  plan.error = plan.facts.write_error;
  // A file the run may write but not read: emptying it needs nothing more,
  // but an append must see how the file ends, which only this run's own
  // last block there tells without reading it.
  if (plan.error == 0 && start == WriteStart::kAppend &&
      plan.facts.kind == PathFacts::Kind::kFile && !plan.facts.readable &&
      !(left_end_ && plan.facts.id == left_end_->id)) {
    plan.error = err::kPathFileAccessError;
    return plan;
  }
  if (plan.error != 0 || plan.facts.kind != PathFacts::Kind::kFile || !plan.facts.may_only_grow) {
    return plan;
  }
  // A file that may only grow refuses every cut: the one that empties it,
  // and the one at a closing Ctrl-Z, which only a look at its end tells.
  bool cuts = start == WriteStart::kRewrite;
  if (!cuts) {
    try {
      std::unique_ptr<File> file = disk_.open_for_reading(path.view(), Sharing::kReadWrite);
      cuts = closing_ctrl_z(*file).has_value();
    } catch (const RunError& e) {
      plan.error = e.number();  // what it opens for writing, it must read too
      return plan;
    }
  }
  if (cuts) {
    plan.cut_refused = true;
    plan.error = err::kPathFileAccessError;
  }
  return plan;
}

void TextFiles::open_as_planned(const Text& path, Whole f, const WritePlan& plan) {
  check_open(path, f);
  if (plan.error != 0) throw RunError(plan.error);
  File& file = open_writing(path, f);
  OpenFile& out = *find(f);
  out.readable = plan.facts.readable;
  try {
    if (plan.start == WriteStart::kRewrite) {
      file.truncate(0);
    } else if (!out.readable) {
      // Unread, it ends where this run's last block left it, or is refused.
      if (!left_end_ || file.id() != left_end_->id || file.size() != left_end_->length) {
        throw RunError(err::kPathFileAccessError);
      }
      out.lf_end = left_end_->length;
    } else if (std::optional<std::uint64_t> z = closing_ctrl_z(file, &out.lf_end)) {
      // New lines go where a Ctrl-Z was; whatever followed it is cut away,
      // so that no old text shows up behind them as listing lines.  Without
      // one nothing is cut: another program may be appending at this moment.
      file.truncate(*z);
    }
  } catch (...) {
    drop_file(f);
    throw;
  }
}

bool TextFiles::last_line_unended(Whole f) {
  File& file = *any(f).file;
  std::uint64_t end = closing_ctrl_z(file).value_or(file.size());
  char last = '\n';
  return end > 0 && file.read_at(end - 1, &last, 1) == 1 && last != '\n';
}

TextFiles::OpenFile& TextFiles::opened_as(Whole f, Kind kind) {
  OpenFile& file = any(f);
  if (file.kind != kind) throw RunError(err::kBadFileMode);
  return file;
}

TextFiles::OpenFile& TextFiles::input(Whole f) {
  return opened_as(f, Kind::kInput);
}

TextFiles::OpenFile& TextFiles::output(Whole f) {
  return opened_as(f, Kind::kOutput);
}

TextFiles::OpenFile& TextFiles::update(Whole f) {
  return opened_as(f, Kind::kUpdate);
}

TextFiles::OpenFile& TextFiles::any(Whole f) {
  OpenFile* file = find(f);
  if (file == nullptr) throw RunError(err::kBadFileNumber);
  return *file;
}

PathFacts TextFiles::examine(const Text& path) {
  if (!acceptable_name(path)) {
    PathFacts refused;
    refused.write_error = err::kBadFileName;
    return refused;
  }
  return disk_.examine(path.view());
}

std::string TextFiles::found_path(const Text& path) {
  if (!acceptable_name(path)) return path.str();
  return disk_.found_path(path.view());
}

Text TextFiles::read_line(Whole f) {
  return Text(read_line_view(f));
}
std::string_view TextFiles::read_line_view(Whole f) {
  return input(f).reader->next_line();
}
bool TextFiles::at_end(Whole f) {
  return input(f).reader->at_end();
}

std::size_t TextFiles::read_bytes(Whole f, std::uint64_t offset, char* buffer, std::size_t size) {
  OpenFile* open = find(f);
  File& file = *(open != nullptr && open->kind == Kind::kUpdate ? open : &input(f))->file;
  std::size_t got = 0;
  while (got < size) {
    std::size_t n = file.read_at(offset + got, buffer + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool TextFiles::lf_line_ends(Whole f) {
  char start[4096];
  std::string_view text(start, read_bytes(f, 0, start, sizeof start));
  text = text.substr(0, text.find('\x1A'));
  return text.find('\n') != std::string_view::npos && text.find('\r') == std::string_view::npos;
}

// The room for the bytes is set aside first, so that a disk without room
// fails the write before any of them reach the file.
void TextFiles::hand_over(OpenFile& out, std::string_view bytes) {
  std::uint64_t from = out.marked_length ? *out.marked_length : out.file->size();
  out.marked_length.reset();
  out.lf_end.reset();
  out.file->reserve(from, bytes.size());
  std::size_t taken = out.file->append(bytes.data(), bytes.size());
  out.written += taken;
  if (taken < bytes.size()) throw RunError(out.file->short_write_error());
}

namespace {

// What the file's last line lacks of its line end: nothing when the file is
// empty or ends in CR LF, the LF after a lone CR, else all of CR LF (also
// after a bare LF, which ends no line of a DOS text file: without it the
// block's first line would be glued onto that line).  `end` is the file's
// length as just looked up.
std::string_view missing_line_end(File& file, std::uint64_t end) {
  int last = file.last_byte(end);
  if (last < 0 || last == '\n') return {};
  return last == '\r' ? "\n" : "\r\n";
}

}  // namespace

void TextFiles::write_lines(Whole f, std::span<const Text> lines) {
  if (lines.empty()) {
    output(f);
    return;
  }
  write_block(f, block_bytes(f, lines));
}

std::string TextFiles::block_bytes(Whole f, std::span<const Text> lines) {
  OpenFile& out = output(f);
  if (lines.empty()) return {};
  // A block written right after mark() judges the last line at the length
  // the mark found, without looking it up again.
  std::uint64_t end = out.marked_length ? *out.marked_length : out.file->size();
  // The open found the file ending in CR LF at this very length.
  std::string bytes(out.lf_end == end ? std::string_view() : missing_line_end(*out.file, end));
  for (const Text& line : lines) bytes.append(line.view()).append("\r\n");
  return bytes;
}

void TextFiles::write_block(Whole f, std::string_view bytes) {
  OpenFile& out = output(f);
  if (bytes.empty()) return;
  std::optional<std::uint64_t> from = out.marked_length;
  hand_over(out, bytes);
  if (out.readable) return;
  // The block ends in CR LF: the next pass appends after it unread, where
  // nothing else has been written since.
  std::optional<FileId> id = out.file->id();
  if (from && id) {
    left_end_ = LeftEnd{*id, *from + bytes.size()};
  } else {
    left_end_.reset();
  }
}

TextFiles::WriteMark TextFiles::mark(Whole f) {
  OpenFile& out = output(f);
  out.marked_length = out.file->size();
  return WriteMark{*out.marked_length, out.written};
}

void TextFiles::take_back(Whole f, WriteMark mark) {
  OpenFile& out = output(f);
  out.marked_length.reset();
  if (out.file->size() != mark.length + (out.written - mark.written)) return;
  if (out.written == mark.written) {
    // Nothing of this run's to take back; cutting only gives back room that
    // was set aside, and a file that may only grow keeps it.
    try {
      out.file->truncate(mark.length);
    } catch (const RunError&) {
    }
    return;
  }
  out.file->truncate(mark.length);
}

void TextFiles::place(Whole f, std::unique_ptr<OpenFile> file) {
  std::size_t i = static_cast<std::size_t>(f.value() - 1);
  if (open_.size() <= i) open_.resize(i + 1);
  open_[i] = std::move(file);
}

void TextFiles::close_file(Whole f) {
  if (find(f) == nullptr) return;
  // The number is free whatever the close answers.
  std::unique_ptr<OpenFile> closing = std::move(open_[static_cast<std::size_t>(f.value() - 1)]);
  closing->file->close();
}

void TextFiles::drop_file(Whole f) {
  if (find(f) != nullptr) open_[static_cast<std::size_t>(f.value() - 1)].reset();
}

void TextFiles::lock_board(Whole f, LockMode mode) {
  File& config = *input(f).file;
  run_lock_.reset();
  run_lock_ = disk_.lock_current_directory(mode);
  if (run_lock_ == nullptr) run_lock_ = config.lock(mode);
}

void TextFiles::lock_target(const Text& path, LockMode mode) {
  target_locking_ = mode == LockMode::kExclusive;
  target_lock_.reset();
  if (!acceptable_name(path)) return;
  target_lock_ = disk_.lock_file(path.view(), mode);
}

namespace {

// Whether `take`, taking an exclusive lock and giving it back, met 70.
template <class Take>
bool held_elsewhere(Take take) {
  try {
    take();
    return false;
  } catch (const RunError& e) {
    if (e.number() == err::kPermissionDenied) return true;
    return false;  // what a run meets otherwise its own open reports
  }
}

}  // namespace

bool TextFiles::board_held(const Text& config) {
  return held_elsewhere([&] {
    if (disk_.lock_current_directory(LockMode::kExclusive) == nullptr) {
      disk_.lock_file(config.view(), LockMode::kExclusive);
    }
  });
}

bool TextFiles::target_held(const Text& path) {
  if (!acceptable_name(path)) return false;
  return held_elsewhere([&] { disk_.lock_file(path.view(), LockMode::kExclusive); });
}

// The lock is taken through a path of its own, not through `file`, so that
// the descriptor that holds it leaves the file as free to others (to rename
// or remove it) as a closed one.
std::optional<FileId> TextFiles::lock_opened_target(File& file, const Text& path) {
  std::optional<FileId> id = file.id();
  if (!id || (target_lock_ != nullptr && target_lock_->id() == id)) return id;
  // The lock held so far (of a file renamed away, or standing in for one
  // not made yet) gives its descriptor to the new one, so that the run
  // never needs one more for it.
  target_lock_.reset();
  target_lock_ = disk_.lock_file(path.view(), LockMode::kExclusive);
  return id;
}

void TextFiles::close_all() {
  open_.clear();
  run_lock_.reset();
  target_lock_.reset();
  target_locking_ = false;
  left_end_.reset();
}

}  // namespace quarveld
