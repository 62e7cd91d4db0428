// Loading QUARVELD.CFG when the file holds any bytes at all.
//
// The bytes are written as QUARVELD.CFG into a scratch folder made at the
// first input, and only the loading itself runs (whatever the file says,
// no pass is started).  The loading either fills all eleven fields, shows
// its two lines and leaves no file open, or stops with 62 (too few lines),
// 6 (a number out of range) or 15 (a line too long) after its first line.
// Which of these happens, and every field, must agree with the file read
// line by line here (a UTF-8 byte-order mark before line 1 not part of it); the loading is made
// once with the usual read buffer and once with the smallest one, and leaves the file as it was.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/run_config.h"
#include "base/run_error.h"
#include "config/configuration.h"
#include "fuzz_support.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "services/line_reader.h"
#include "services/numbers.h"
#include "services/run_state.h"
#include "services/services.h"
#include "support/doubles.h"

namespace {

using quarveld::fuzz::ReferenceLines;

// The scratch folder, made once and removed when the fuzzer exits.  It is
// never destroyed, so the removal at exit can still name it.
const std::string& scratch_folder() {
  static const std::string* folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarveld-fuzz-cfg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::string(pattern);
  }();
  static const bool removal_armed = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return true;
  }();
  (void)removal_armed;
  return *folder;
}

// What loading the file must give: the error number that stops it, or the
// eleven fields.
struct Expected {
  int error = 0;
  int numbers[9] = {};
  std::string target_listing;
  std::string dir_folder;
};

Expected expected_from(std::string_view bytes) {
  Expected e;
  ReferenceLines lines(bytes);
  int number_index = 0;
  for (int line = 1; line <= 11; ++line) {
    ReferenceLines::Read r = lines.next();
    if (r.error != 0) {
      e.error = r.error;
      return e;
    }
    if (line == 1 && r.line.starts_with("\xEF\xBB\xBF")) r.line.erase(0, 3);
    if (line == 6) {
      e.target_listing = r.line;
    } else if (line == 11) {
      e.dir_folder = r.line;
    } else {
      try {
        e.numbers[number_index++] = quarveld::parse_number(r.line).value();
      } catch (const quarveld::RunError& err) {
        e.error = err.number();
        return e;
      }
    }
  }
  return e;
}

void load_and_check(const Expected& expected, std::size_t buffer_size) {
  // The configuration is opened from the current directory.
  std::filesystem::current_path(scratch_folder());
  auto disk = quarveld::make_system_file_system();
  quarveld::test::FixedClock clock({1995, 2, 1}, 3600.0);
  quarveld::test::NullDisplay display;
  quarveld::test::ScriptedBreakKey break_key;
  quarveld::Services services({*disk, clock, display, break_key}, buffer_size);
  quarveld::RunState run(services);
  run.config_path = quarveld::Text(scratch_folder() + "/QUARVELD.CFG");

  int error = 0;
  try {
    quarveld::load_configuration(run);
  } catch (const quarveld::RunError& e) {
    error = e.number();
  }
  FUZZ_CHECK(error == expected.error);
  FUZZ_CHECK(run.current_path == run.config_path.view());

  const quarveld::Screen& screen = services.console.screen();
  FUZZ_CHECK(screen.row_trimmed(1) == "Loading CFG file records.");
  if (error != 0) {
    FUZZ_CHECK(screen.row_trimmed(2).empty());
    FUZZ_CHECK(screen.row() == 2);
    services.files.close_all();  // what the end of the run does
    return;
  }
  FUZZ_CHECK(screen.row_trimmed(2) == "CFG file records loaded!");
  FUZZ_CHECK(screen.row() == 3 && screen.column() == 1);
  FUZZ_CHECK(services.files.free_file_number().value() == 1);  // the file is closed

  const quarveld::RunConfig& c = run.config;
  FUZZ_CHECK(c.target_listing == expected.target_listing);
  FUZZ_CHECK(c.dir_folder == expected.dir_folder);
  const quarveld::Whole numbers[9] = {c.excluded_dir_1,     c.excluded_dir_2,  c.excluded_dir_3,
                                      c.excluded_dir_4,     c.excluded_dir_5,  c.always_append,
                                      c.highest_dir_number, c.entries_per_run, c.stamp_today};
  for (int i = 0; i < 9; ++i) FUZZ_CHECK(numbers[i].value() == expected.numbers[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(scratch_folder() + "/QUARVELD.CFG", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::abort();
  }
  Expected expected = expected_from(bytes);
  load_and_check(expected, quarveld::LineReader::kDefaultBufferSize);
  load_and_check(expected, quarveld::LineReader::kMinimumBufferSize);
  // Loading only reads: the file keeps every byte.
  std::ifstream in(scratch_folder() + "/QUARVELD.CFG", std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FUZZ_CHECK(kept == bytes);
  return 0;
}
