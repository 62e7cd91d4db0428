// Standard output and standard error as text: the answers to --help and
// --version, the line that refuses an argument, the transcript, the check's
// report and the line on standard error that tells why a run ended.
//
// Their lines end as the system's text does: CR LF on Windows, LF on POSIX.
// The program forms each text with "\n" and the system's line end takes its
// place here, below the seam.  The console's painted screen is not text and
// has no line ends.
#pragma once

#include <string>
#include <string_view>

namespace quarveld {

// The end of a line of text on this system: "\r\n" or "\n".
std::string_view text_line_end();

// `text` with each "\n" made this system's line end.
inline std::string with_text_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out.append(text_line_end());
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Writes `text`, its lines ended with "\n", to standard output with this
// system's line ends; false when it could not all be written.
bool write_standard_output(std::string_view text);
// The same on standard error, where a failure has nowhere to be told.
void write_standard_error(std::string_view text);

}  // namespace quarveld
