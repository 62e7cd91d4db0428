// What in QUARVELD.CFG a run would read otherwise than the sysop meant.
//
// Looked for by the preflight check before the file is loaded, so that a
// file that the loading refuses (LF-only line ends give error 62) still gets
// its cause named.  One line each, with its remedy:
//   - line ends of LF alone, which a run does not take for line ends;
//   - line ends of CR CR LF, which a run reads as a line end and an empty
//     line, so that the settings after one are read from the wrong lines;
//   - a UTF-8 byte-order mark in front of line 1 (skipped by a run, but not
//     by every program that may read the file);
//   - fewer than the eleven lines a run reads (error 62);
//   - a number line that is not empty and does not start with a number: it
//     reads as 0 (`yes` for always_append rewrites the target).
// The file is opened as the loading opens it, by its name in the current
// directory.  Reading nothing but the first eleven lines, and never raising:
// what cannot be read is left to the loading, which reports it as a run does.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "services/report_lines.h"
#include "services/text_files.h"

namespace quarveld {

std::vector<std::string> configuration_warnings(TextFiles& files);

}  // namespace quarveld
