#include "driver/options.h"

#include <cstdio>

#include "platform/platform.h"

#ifndef QUARVELD_VERSION
#error "QUARVELD_VERSION is set by the build, from the project's version"
#endif

namespace quarveld {

Options parse_options(std::span<const std::string_view> arguments) {
  Options options;
  bool help = false;
  bool version = false;
  bool check = false;
  for (std::string_view a : arguments) {
    if (a == "--help" || a == "-h" || a == "/?") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--check") {
      check = true;
    } else if (a.starts_with('-')) {
      return Options{Command::kRefused, std::string(a), {}};
    } else {
      options.ignored.emplace_back(a);
    }
  }
  if (help) {
    options.command = Command::kHelp;
  } else if (version) {
    options.command = Command::kVersion;
  } else if (check) {
    options.command = Command::kCheck;
  }
  return options;
}

std::string version_text() {
  return std::string("quarveld ") + QUARVELD_VERSION;
}

std::string usage_text() {
  return std::string(
             "Usage: quarveld [--check | --help | --version]\n"
             "Pads a PCBoard upload listing with file entries copied at random from the\n"
             "board's listings DIR001, DIR002, ...  Reads QUARVELD.CFG from the current\n"
             "directory.\n"
             "\n"
             "  (no argument)   make a run: copy the configured number of entries into\n"
             "                  the target listing\n"
             "  --check         check the configuration, every listing and the target\n"
             "                  without changing any file: one line for each, and a\n"
             "                  last line that sums them up\n"
             "  -h, --help, /?  show this text\n"
             "  --version       show the program's name and version\n"
             "\n"
             "Exit statuses: 0 completed, 1 aborted, 2 halted, 64 unknown argument;\n") +
         std::string(usage_outside_end_statuses()) + "; for --check, what a run could end with.\n" +
         std::string(usage_manual_pointer());
}

namespace {

// The argument between quotes, its control bytes shown as \xNN so that none
// reaches the terminal as it is.
std::string quoted(std::string_view argument) {
  std::string shown = "'";
  for (unsigned char c : argument) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "'";
}

}  // namespace

std::string refusal_text(std::string_view argument) {
  return "quarveld: unknown argument " + quoted(argument) + "; see quarveld --help";
}

std::string ignored_text(std::string_view argument) {
  return "quarveld: argument " + quoted(argument) +
         " ignored (the program takes only options; see quarveld --help)";
}

}  // namespace quarveld
