// Test support: reading a run's plain transcript.
//
// End-to-end tests send standard output to a file, so that a run leaves one
// line per console line; these helpers give the reports a transcript ends
// with and describe a run for failure messages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/process.h"

namespace quarveld::test {

// The error trap's general report: an empty line, the number, the abort line.
inline std::vector<std::string> general_message(int number) {
  return {"", "Zorvatex Runtime error # " + std::to_string(number) + " ",
          "Program Aborted! -->QUARVELD.EXE."};
}

// The error trap's report for a file or folder that is missing.
inline std::vector<std::string> not_found_message(const std::string& path) {
  return {"", "File " + path + " not found!", "Program Aborted!"};
}

// The last `count` lines, or all when there are fewer.
inline std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t count) {
  if (lines.size() < count) return lines;
  return {lines.end() - static_cast<std::ptrdiff_t>(count), lines.end()};
}

inline std::vector<std::string> joined(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline int count_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// For failure messages: how the run ended and how its transcript ends.
inline std::string describe(const ProcessResult& run) {
  std::string text = run.describe();
  std::vector<std::string> lines = run.lines();
  text += ", " + std::to_string(lines.size()) + " transcript lines, ending:";
  for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i) {
    text += "\n  | " + lines[i];
  }
  if (!run.errors.empty()) text += "\nstandard error: " + run.errors;
  return text;
}

}  // namespace quarveld::test
