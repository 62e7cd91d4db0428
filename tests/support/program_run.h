// Test support: the real program, as this build made it, run in a test
// board's folder; the date its stamp gives today; the lines a run must show.
//
// For end-to-end tests only: the build names the program in
// QUARVELD_BINARY for them.
#pragma once

#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "support/process.h"
#include "support/test_board.h"

#ifndef QUARVELD_BINARY
#error "an end-to-end test: the build names the program in QUARVELD_BINARY"
#endif

namespace quarveld::test {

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

// The banner, the start screen's second line, as the program must show it.
inline constexpr const char* kBanner =
    "QUARVELD.EXE v1.1, uploads DIR padder, for PCBoard BBS systems.";

// The transcript, line by line, of a one-pass run that picks entry 1 of the
// two in DIR001 of the folder "DIR\x82S" (shown as "DIRéS"), copies its
// block of two lines and stamps `date`: the run of the fixed boards of the
// transcript and terminal tests.
inline std::vector<std::string> fixed_board_transcript(const std::string& date) {
  return {"",
          kBanner,
          kAttributionLine,
          "Loading CFG file records.",
          "CFG file records loaded!",
          "",
          "Files to go: 0",
          "Picking a DIR directory.",
          "Directory DIR\u00e9S/DIR001 selected!",
          "Counting Files!",
          "Directory contains 2 files!",
          "Selecting File # 1 of DIR\u00e9S/DIR001.",
          "File description loaded -- 2 lines.",
          "Replacing date with today's: " + date,
          "Writing File Desc.",
          "File Description Written!!",
          "",
          "",
          "QUARVELD.EXE Completed Successfully!"};
}

}  // namespace quarveld::test
