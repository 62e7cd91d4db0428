// The command line: what the sysop asked for.
//
// Without arguments the program makes a run.  It knows --check, --help (also
// -h and the PC's /?) and --version.  Any other argument that begins with
// "-" is refused before a file is read or written, so that a mistyped option
// never rewrites the upload listing; any other argument at all (a word or a
// file name that an old batch file passes, an empty one) is ignored, as the
// PC version ignores its command line, and named on standard error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarveld {

enum class Command { kRun, kCheck, kHelp, kVersion, kRefused };

struct Options {
  Command command = Command::kRun;
  std::string refused;               // the first unknown option, when refused
  std::vector<std::string> ignored;  // the arguments that are no option, in order
};

// An unknown option refuses the command line.  Of the known ones --help wins
// over --version, which wins over --check; an option given twice changes
// nothing.
Options parse_options(std::span<const std::string_view> arguments);

// The program's name and version: "quarveld 1.1.0".
std::string version_text();
// The usage text for --help, ending with a line end.
std::string usage_text();
// The one line for standard error that names a refused argument (control
// bytes shown as \xNN) and points to --help; without its line end.
std::string refusal_text(std::string_view argument);
// The same for an ignored argument.
std::string ignored_text(std::string_view argument);

}  // namespace quarveld
