#include "support/check_boards.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace quarveld::test {

std::vector<BoardCase> check_boards() {
  return {
      BoardCase{"nothing_wrong", [](const TestBoard&) {}, "    2  DIRS/DIR002      2 entries  fine",
                kAllFine, 0},
      BoardCase{"empty_listing",
                [](const TestBoard& b) { b.write("DIRS/DIR002", dos_lines({"Header only"})); },
                "    2  DIRS/DIR002      0 entries  empty: a run that picks it halts",
                "Listings: 2 fine, 1 empty, 0 failing, 0 excluded; target fine: a run could "
                "halt.",
                2, 2},
      BoardCase{"missing_listing",
                [](const TestBoard& b) { std::filesystem::remove(b.at("DIRS/DIR002")); },
                "    2  DIRS/DIR002  not found: a run that picks it aborts (error 53)",
                kOneListingFails, 1, 2},
      BoardCase{"read_only_target",
                [](const TestBoard& b) { ::chmod(b.at("NEWUPLDS").c_str(), 0444); },
                "Target NEWUPLDS: read-only: a run aborts (error 75) at its first write",
                kTargetFails, 1},
      BoardCase{"abort_wins_over_halt",
                [](const TestBoard& b) {
                  b.write("DIRS/DIR001", "");
                  std::filesystem::remove(b.at("DIRS/DIR003"));
                },
                "    1  DIRS/DIR001      0 entries  empty: a run that picks it halts",
                "Listings: 1 fine, 1 empty, 1 failing, 0 excluded; target fine: a run could "
                "abort.",
                1, -1},
      BoardCase{"listing_is_a_folder",
                [](const TestBoard& b) {
                  std::filesystem::remove(b.at("DIRS/DIR003"));
                  b.make_folder("DIRS/DIR003");
                },
                kDir003NotPlain, kOneListingFails, 1, 3},
      BoardCase{"listing_unreadable",
                [](const TestBoard& b) { ::chmod(b.at("DIRS/DIR003").c_str(), 0); },
                kDir003NotPlain, kOneListingFails, 1, 3},
      // Special files: the verdicts are the run's own (tests/surroundings_test.cpp).
      BoardCase{"listing_is_a_pipe",
                [](const TestBoard& b) {
                  std::filesystem::remove(b.at("DIRS/DIR003"));
                  ::mkfifo(b.at("DIRS/DIR003").c_str(), 0644);
                },
                kDir003NotPlain, kOneListingFails, 1, 3},
      BoardCase{"target_is_a_pipe",
                [](const TestBoard& b) {
                  std::filesystem::remove(b.at("NEWUPLDS"));
                  ::mkfifo(b.at("NEWUPLDS").c_str(), 0644);
                },
                kTargetNotAFile, kTargetFails, 1},
      BoardCase{"target_is_a_terminal",
                [](const TestBoard& b) {
                  // A pseudo-terminal of the test's own, held open to the test's end.
                  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
                  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
                  std::filesystem::remove(b.at("NEWUPLDS"));
                  std::filesystem::create_symlink(::ptsname(master), b.at("NEWUPLDS"));
                },
                kTargetNotAFile, kTargetFails, 1},
      BoardCase{"line_too_long",
                [](const TestBoard& b) {
                  b.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 1, "01-02-94", "A"),
                                                    std::string(1007, 'x')}));
                },
                "    1  DIRS/DIR001  a line over 1006 characters, or a path that long: a run "
                "that picks it aborts (error 15)",
                kOneListingFails, 1, 1},
      BoardCase{"too_many_entries",
                [](const TestBoard& b) {
                  std::string line = entry_line("A.ZIP", 1, "01-02-94", "A") + "\r\n";
                  std::string many;
                  for (int i = 0; i < 32768; ++i) many += line;
                  b.write("DIRS/DIR002", many);
                },
                "    2  DIRS/DIR002  more than 32767 entries: a run that picks it aborts "
                "(error 6)",
                kOneListingFails, 1, 2},
      BoardCase{"listing_folder_missing",
                [](const TestBoard& b) { std::filesystem::remove_all(b.at("DIRS")); },
                "    1  DIRS/DIR001  its folder is not found: a run that picks it aborts "
                "(error 76)",
                kEveryListingFails, 1},
      BoardCase{"listings_found_without_regard_to_case",
                [](const TestBoard& b) {
                  std::filesystem::rename(b.at("DIRS/DIR002"), b.at("DIRS/dir002"));
                },
                "    2  DIRS/DIR002      2 entries  fine", kAllFine, 0},
      BoardCase{"exclusions",
                [](const TestBoard& b) {
                  // DIR002 named twice, counted once.
                  b.write_config(config_lines({.excluded = {2, 0, 0, 0, 2},
                                               .target = "NEWUPLDS",
                                               .highest = 3,
                                               .passes = 2,
                                               .stamp = 1}));
                  std::filesystem::remove(b.at("DIRS/DIR002"));
                },
                "    2  DIRS/DIR002  excluded: never picked, not read",
                "Listings: 2 fine, 0 empty, 0 failing, 1 excluded; target fine: a run would "
                "complete.",
                0},
      BoardCase{"nothing_can_be_picked",
                [](const TestBoard& b) {
                  b.write_config(
                      config_lines({.target = "NEWUPLDS", .highest = 0, .passes = 2, .stamp = 1}));
                },
                "No DIR directory can be picked: a run halts in its first pass",
                "Listings: 0 fine, 0 empty, 0 failing, 0 excluded; target fine: a run could "
                "halt.",
                2},
      BoardCase{"no_passes",
                [](const TestBoard& b) {
                  b.write_config(
                      config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 0, .stamp = 1}));
                  std::filesystem::remove(b.at("DIRS/DIR001"));
                },
                "    1  DIRS/DIR001  not found: a run that picks it aborts (error 53)",
                "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: with no "
                "passes, a run would complete.",
                0},
      BoardCase{"target_missing_is_created_by_a_run",
                [](const TestBoard& b) { std::filesystem::remove(b.at("NEWUPLDS")); },
                "Warning: target \"NEWUPLDS\" is not there: a run creates it; if the board's "
                "listing is meant, line 6 has a typo or a blank at its end",
                kAllFine, 0},
      BoardCase{
          "target_appended_to",
          [](const TestBoard& b) {
            b.write_config(config_lines(
                {.target = "NEWUPLDS", .always_append = 1, .highest = 3, .passes = 2, .stamp = 1}));
          },
          "Target NEWUPLDS: found; a run appends to it", kAllFine, 0},
      BoardCase{"target_folder_missing",
                [](const TestBoard& b) {
                  b.write_config(config_lines(
                      {.target = "GONE/NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}));
                },
                "Target GONE/NEWUPLDS: its folder is not found: a run aborts (error 76) at its "
                "first write",
                kTargetFails, 1},
      BoardCase{"target_is_quarveld_cfg",
                [](const TestBoard& b) {
                  b.write_config(config_lines(
                      {.target = "quarveld.cfg", .highest = 3, .passes = 2, .stamp = 1}));
                },
                "Target quarveld.cfg: the board's own QUARVELD.CFG, which a run never writes: a "
                "run aborts (error 75) at its first write",
                kTargetFails, 1},
      BoardCase{
          "target_is_a_folder",
          [](const TestBoard& b) {
            b.write_config(config_lines({.target = "DIRS", .highest = 3, .passes = 2, .stamp = 1}));
          },
          "Target DIRS: a folder: a run aborts (error 75) at its first write", kTargetFails, 1},
      BoardCase{"listing_folder_name_refused",
                [](const TestBoard& b) {
                  b.write_config(config_lines(
                      {.target = "NEWUPLDS", .highest = 3, .passes = 2, .folder = "DI?S"}));
                },
                "    1  DI?S/DIR001  not a usable file name (holding \"*\", \"?\" or a NUL "
                "byte): a run "
                "that picks it aborts (error 64)",
                kEveryListingFails, 1},
      BoardCase{"target_empty",
                [](const TestBoard& b) {
                  b.write_config(
                      config_lines({.target = "", .highest = 3, .passes = 2, .stamp = 1}));
                },
                "Target \"\": not a usable file name (empty, or holding \"*\", \"?\" or a NUL "
                "byte): a run aborts (error 64) at its first write",
                kTargetFails, 1},
      BoardCase{"target_name_refused",
                [](const TestBoard& b) {
                  b.write_config(
                      config_lines({.target = "NEW*.TXT", .highest = 3, .passes = 2, .stamp = 1}));
                },
                "Target NEW*.TXT: not a usable file name (empty, or holding \"*\", \"?\" or a "
                "NUL byte): a "
                "run aborts (error 64) at its first write",
                kTargetFails, 1}};
}

}  // namespace quarveld::test
