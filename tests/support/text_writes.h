// Writing a text file as a pass does, for tests of TextFiles and the disks
// beneath it: an open for writing is planned first, then opened as planned,
// and lines go to the disk through write_lines.
#pragma once

#include <span>
#include <string_view>

#include "base/text.h"
#include "base/whole.h"
#include "services/text_files.h"

namespace quarveld::test {

// Opens `path` for writing under f at the file's end (a closing Ctrl-Z
// cut away first).
inline void open_append(TextFiles& files, const Text& path, Whole f) {
  files.open_as_planned(path, f, files.plan_writing(path, TextFiles::WriteStart::kAppend));
}

// Opens `path` for writing under f and makes the file empty.
inline void open_rewrite(TextFiles& files, const Text& path, Whole f) {
  files.open_as_planned(path, f, files.plan_writing(path, TextFiles::WriteStart::kRewrite));
}

// Writes one line and its CR LF to output file f in one write: a block of
// one line.
inline void write_line(TextFiles& files, Whole f, std::string_view line) {
  const Text block[] = {Text(line)};
  files.write_lines(f, std::span<const Text>(block));
}

}  // namespace quarveld::test
