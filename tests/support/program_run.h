// Test support: the real program, as this build made it, run in a test
// board's folder, and the date its stamp gives today.
//
// For end-to-end tests only: the build names the program in
// QUARVELD_BINARY for them.
#pragma once

#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/test_board.h"

#ifndef QUARVELD_BINARY
#error "an end-to-end test: the build names the program in QUARVELD_BINARY"
#endif

namespace quarveld::testing {

// Runs the program with `arguments` in `board`'s folder; `options` say where
// its output goes (captured unless told otherwise) and how long it may take.
inline ProcessResult run_program(const TestBoard& board, std::vector<std::string> arguments = {},
                                 ProcessOptions options = {}) {
  arguments.insert(arguments.begin(), QUARVELD_BINARY);
  options.working_directory = board.path();
  return run_process(arguments, options);
}

// Today's date as the date stamp writes it: MM-DD-YY.
inline std::string stamp_today() {
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  ::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

}  // namespace quarveld::testing
