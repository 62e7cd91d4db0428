// The lines of the preflight check's report, fitted to an 80-column screen.
//
// A line longer than the screen is wrapped at a blank; the lines that carry
// on are indented under the text of the first, past its leading label (the
// listing number, "Warning:", "Target").  A word too long for the room, a
// path most often, goes on a line of its own.  A command after
// kCommandFollows is kept whole: on the line when it fits there, else on a
// line of its own, so that it can be copied in one piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarveld {

inline constexpr std::size_t kReportWidth = 80;

// Put in a line before a command that the report keeps whole: where the
// line is wrapped, the command starts a line of its own rather than being
// cut (a blank when the line is shown whole).
inline constexpr char kCommandFollows = '\n';

std::vector<std::string> wrap_report_line(std::string_view line, std::size_t width = kReportWidth);

}  // namespace quarveld
