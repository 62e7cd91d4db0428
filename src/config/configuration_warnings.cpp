#include "config/configuration_warnings.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "failure/remedies.h"
#include "services/line_ends.h"
#include "services/numbers.h"

namespace quarveld {

namespace {

// The settings by line, 1 to 11; the text lines have no number to warn of.
constexpr const char* kFields[11] = {"excluded_dir_1", "excluded_dir_2",     "excluded_dir_3",
                                     "excluded_dir_4", "excluded_dir_5",     "target_listing",
                                     "always_append",  "highest_dir_number", "entries_per_run",
                                     "stamp_today",    "dir_folder"};
constexpr bool is_text_line(int line) {
  return line == 6 || line == 11;
}

// A line as a warning quotes it: at most 40 bytes of it.
std::string quoted(std::string_view line) {
  constexpr std::size_t kShown = 40;
  std::string q = "\"";
  q.append(line.substr(0, kShown));
  if (line.size() > kShown) q.append("...");
  return q + "\"";
}

// How a run reads a number line that is more than a whole number, with
// blanks around it: "as 6 (rounded to a whole number)", "as 1 (what follows
// the number is not read)"; empty for a plain whole number, for a line
// without a number, and for one whose value is out of range (the loading
// raises 6 for it).
std::string how_it_reads(std::string_view text) {
  std::size_t end = number_end(text);
  if (end == 0) return "";
  std::string_view rest = text.substr(end);
  bool follows = rest.find_first_not_of(' ') != std::string_view::npos;
  std::string written(text.substr(0, end));
  // strtod knows the exponent letter E only.
  for (char& c : written) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  std::size_t first = written.find_first_not_of(" \t\n");
  bool rounded = false;
  int value = 0;
  try {
    value = parse_number(text).value();
    rounded = written[first] != '&' && std::strtod(written.c_str(), nullptr) != value;
  } catch (const RunError&) {
    return "";
  }
  if (!follows && !rounded) return "";
  std::string why = rounded ? "rounded to a whole number" : "";
  if (follows) why += std::string(rounded ? "; " : "") + "what follows the number is not read";
  return "as " + std::to_string(value) + " (" + why + ")";
}

// Whether one of the first ten lines, as a run reads them, ends in CR CR LF
// (or more CRs before the LF): CR LF written over a second time.  A run
// takes the first CR for the line's end and the rest for an empty line, so
// every setting after it is read from the line above the one it belongs to.
// A Ctrl-Z ends the text; a line too long for a run is left to the loading.
bool has_doubled_line_end(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::size_t start = 0;
  for (int line = 1; line <= 10; ++line) {
    std::size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos || cr - start > Text::kMaxLength) return false;
    std::size_t after = text.find_first_not_of('\r', cr);
    if (after != std::string_view::npos && after > cr + 1 && text[after] == '\n') return true;
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return false;
}

// The bytes that can hold a run's first ten lines and the line end after
// them: ten of the longest lines, each with CR LF, and a few CRs more.
constexpr std::size_t kDoubledLookBytes = 10 * (Text::kMaxLength + 2) + 16;

}  // namespace

std::vector<std::string> configuration_warnings(TextFiles& files) {
  std::vector<std::string> warnings;
  // The command names the file as the disk holds it (quarveld.cfg, say),
  // looked up only for a warning that has one.
  auto remedy = [&files](TextFault fault) {
    return remedy_for(fault, files.found_path(Text(kConfigFileName))).said(kCommandFollows);
  };
  Whole f = files.free_file_number();
  try {
    files.open_input(Text(kConfigFileName), f);
    // A line as a run reads it holds an LF: one that stood alone.
    bool lone_lf = false;
    bool marked = false;
    int lines = 0;
    for (int line = 1; line <= 11 && !files.at_end(f); ++line) {
      lines = line;
      std::string_view text = files.read_line_view(f);
      if (line == 1 && text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
        marked = true;
        warnings.push_back(
            "Warning: QUARVELD.CFG starts with a UTF-8 byte-order mark; a run skips it, other "
            "programs may not: " +
            remedy(TextFault::kUtf8Mark));
      }
      if (text.find('\n') != std::string_view::npos) lone_lf = true;
      if (is_text_line(line) || lone_lf) continue;
      if (text.find_first_not_of(' ') != std::string_view::npos && !starts_with_number(text)) {
        warnings.push_back("Warning: QUARVELD.CFG line " + std::to_string(line) + " (" +
                           kFields[line - 1] + ") holds " + quoted(text) +
                           ", not a number: it reads as 0; write the number meant");
      } else if (std::string how = how_it_reads(text); !how.empty()) {
        warnings.push_back("Warning: QUARVELD.CFG line " + std::to_string(line) + " (" +
                           kFields[line - 1] + ") holds " + quoted(text) + ", which a run reads " +
                           how + "; write the whole number alone");
      }
    }
    std::string start(kDoubledLookBytes, '\0');
    start.resize(files.read_bytes(f, 0, start.data(), start.size()));
    if (has_doubled_line_end(start)) {
      // Said before the number lines it explains.
      warnings.insert(warnings.begin() + (marked ? 1 : 0),
                      "Warning: QUARVELD.CFG has CR CR LF line ends, which a run reads as a line "
                      "end and an empty line, so settings are read from the wrong lines; " +
                          remedy(TextFault::kDoubledCr));
    }
    if (lone_lf && line_end_mix(start) == LineEndMix::kMixed) {
      // Some lines end with CR LF, some with LF alone.
      warnings.push_back(
          "Warning: QUARVELD.CFG has mixed line ends: a run reads each line that ends in LF "
          "alone as one with the line after it" +
          std::string(lines < 11 ? " (error 62)" : ", so settings are read from the wrong lines") +
          "; " + remedy(TextFault::kLfLineEnds));
    } else if (lone_lf) {
      warnings.push_back(
          "Warning: QUARVELD.CFG has LF-only line ends, which a run reads as one line (error "
          "62); " +
          remedy(TextFault::kLfLineEnds));
    } else if (lines < 11) {
      // Each setting is on its own line, and a run reads all eleven.
      std::string had = lines == 1 ? "1 line" : std::to_string(lines) + " lines";
      warnings.push_back("Warning: QUARVELD.CFG has " + had +
                         "; a run reads 11, one setting each, and ends with error 62 when "
                         "there are fewer: add the missing settings");
    }
  } catch (const RunError&) {
    // The loading meets the same failure and reports it.
  }
  files.close_file(f);
  return warnings;
}

}  // namespace quarveld
