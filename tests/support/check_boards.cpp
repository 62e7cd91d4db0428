#include "support/check_boards.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "failure/remedies.h"
#include "support/boards.h"

namespace quarveld::test {

std::vector<BoardCase> check_boards() {
  return {
      BoardCase{"nothing_wrong", [](const TestBoard&) {}, "    2  DIRS/DIR002      2 entries  fine",
                kAllFine, 0},
      BoardCase{"empty_listing",
                [](const TestBoard& b) { b.write("DIRS/DIR002", dos_lines({"Header only"})); },
                "    2  DIRS/DIR002      0 entries  empty: a run that picks it halts; exclude it "
                "in lines 1 to 5 until it holds an entry",
                "Listings: 2 fine, 1 empty, 0 failing, 0 excluded; target fine: a run could "
                "halt.",
                2, 2},
      BoardCase{"missing_listing",
                [](const TestBoard& b) { std::filesystem::remove(b.at("DIRS/DIR002")); },
                "    2  DIRS/DIR002  not found: a run that picks it aborts (error 53); "
                "highest_dir_number (line 8) below 2, or an exclusion in lines 1 to 5, keeps a "
                "run from picking it",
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
                "    1  DIRS/DIR001      0 entries  empty: a run that picks it halts; exclude it "
                "in lines 1 to 5 until it holds an entry",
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
                "Listing folder DIRS/: not found: a run that picks a listing aborts (error 76); "
                "if the board's folder is meant, line 11 has a typo or a blank at its end",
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
                "    1  DIRS/DIR001  not found: a run that picks it aborts (error 53); "
                "highest_dir_number (line 8) below 1, or an exclusion in lines 1 to 5, keeps a "
                "run from picking it",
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

// The fine board's configuration with line `line` (from 1) replaced.
void config_with(const TestBoard& b, int line, const std::string& text) {
  auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  lines[static_cast<std::size_t>(line - 1)] = text;
  b.write_config(lines);
}

// The lines of `lines`, each ended by `line_end`.
std::string ended(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + line_end;
  return bytes;
}

extern const char* const kDoubledLineEnds;
const char* const kDoubledLineEnds =
    "Warning: QUARVELD.CFG has CR CR LF line ends, which a run reads as a line end and an empty "
    "line, so settings are read from the wrong lines; make them CR LF with sed -i "
    "'s/\\r*$/\\r/' QUARVELD.CFG";

const std::string kRuledListing = dos_lines(
    {"Heron Point BBS   File Area #2", std::string(78, '-'),
     "Filename          Size Date      Description",
     "------------ --------- -------- " + std::string(46, '-'),
     entry_line("ONE.ZIP", 10, "01-02-94", "One"), entry_line("TWO.ZIP", 20, "01-02-94", "Two")});

std::vector<WarningCase> warning_cases() {
  return {
      // Lines 2 and 3 end in LF alone, the others in CR LF: named as mixed,
      // with the remedy that is safe on any mix.
      {"mixed_line_ends",
       [](const TestBoard& b) {
         std::string bytes;
         int line = 0;
         for (const std::string& text :
              config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1})) {
           ++line;
           bytes += text + (line == 2 || line == 3 ? "\n" : "\r\n");
         }
         b.write("QUARVELD.CFG", bytes);
       },
       "Warning: QUARVELD.CFG has mixed line ends: a run reads each line that ends in LF alone "
       "as one with the line after it (error 62); " +
           remedy_for(TextFault::kLfLineEnds, "QUARVELD.CFG").said(),
       1},
      {"lf_only_line_ends",
       [](const TestBoard& b) {
         std::string bytes;
         for (const std::string& line :
              config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1})) {
           bytes += line + "\n";
         }
         b.write("QUARVELD.CFG", bytes);
       },
       "Warning: QUARVELD.CFG has LF-only line ends, which a run reads as one line (error 62); "
       "make them CR LF with sed -i 's/\\r*$/\\r/' QUARVELD.CFG",
       1, "",
       "LF-only line ends, which a run reads as one line; make them CR LF with sed -i "
       "'s/\\r*$/\\r/' "
       "@/QUARVELD.CFG"},
      // The LF-only remedy made twice over.  Line 9, the passes, now reads
      // as excluded_dir_5: 0.
      {"cr_cr_lf_line_ends",
       [](const TestBoard& b) {
         b.write("QUARVELD.CFG",
                 ended(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}),
                       "\r\r\n"));
       },
       kDoubledLineEnds, 0,
       // The settings moved down a line leave line 9 empty.
       "Warning: entries_per_run (line 9) is 0: a run copies nothing and completes; write in line "
       "9 how many entries a run copies"},
      {"byte_order_mark",
       [](const TestBoard& b) {
         config_with(b, 1,
                     "\xEF\xBB\xBF"
                     "0");
       },
       "Warning: QUARVELD.CFG starts with a UTF-8 byte-order mark; a run skips it, other "
       "programs may not: remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' QUARVELD.CFG",
       0},
      {"word_for_a_number", [](const TestBoard& b) { config_with(b, 10, "yes"); },
       "Warning: QUARVELD.CFG line 10 (stamp_today) holds \"yes\", not a number: it reads as 0; "
       "write the number meant",
       0},
      {"long_word_for_a_number",
       [](const TestBoard& b) {
         config_with(b, 2, "DIR004 is the sysop area: never pick it, ever");
       },
       "Warning: QUARVELD.CFG line 2 (excluded_dir_2) holds \"DIR004 is the sysop area: never "
       "pick it,...\", not a number: it reads as 0; write the number meant",
       0},
      {"rewriting_a_target_with_entries",
       [](const TestBoard& b) { b.write("NEWUPLDS", kTwoEntries + kTwoEntries); },
       "Warning: target NEWUPLDS holds 4 entries, more than the 2 a run writes, and always_append "
       "(line 7) is 0: the first pass of a run empties it; unless it is a listing of its own, "
       "write 1 in line 7, or point line 6 at one",
       0},
      {"rewriting_a_target_with_one_entry_more_than_a_run_writes",
       [](const TestBoard& b) {
         b.write("NEWUPLDS",
                 kTwoEntries + dos_lines({entry_line("ONE.ZIP", 10, "01-02-94", "One")}));
       },
       "Warning: target NEWUPLDS holds 3 entries, more than the 2 a run writes, and always_append "
       "(line 7) is 0: the first pass of a run empties it; unless it is a listing of its own, "
       "write 1 in line 7, or point line 6 at one",
       0},
      {"target_with_a_blank_at_its_end", [](const TestBoard& b) { config_with(b, 6, "NEWUPLDS "); },
       "Warning: target \"NEWUPLDS \" is not there: a run creates it; if the board's listing is "
       "meant, line 6 has a typo or a blank at its end",
       0},
      {"target_without_a_last_line_end",
       [](const TestBoard& b) {
         config_with(b, 7, "1");
         b.write("NEWUPLDS", "old text\r\nNO END");
       },
       "Warning: target NEWUPLDS ends in a line without CR LF: a run ends that line before its "
       "first block; look at what wrote it last",
       0},
      {"target_is_a_listing_picked_from",
       [](const TestBoard& b) {
         b.write_config(config_lines(
             {.target = "DIRS/DIR002", .always_append = 1, .highest = 3, .passes = 2}));
       },
       "Warning: target DIRS/DIR002 is listing 2 (DIRS/DIR002), which is not excluded: a run "
       "copies entries into a listing it picks from, and may copy them again; exclude 2 in one "
       "of lines 1 to 5, or point line 6 at a listing of its own",
       0},
      {"target_is_an_excluded_listing",
       [](const TestBoard& b) {
         b.write_config(config_lines({.excluded = {0, 0, 3, 0, 0},
                                      .target = "dirs/dir003",
                                      .always_append = 1,
                                      .highest = 3,
                                      .passes = 2}));
       },
       "Warning: target dirs/dir003 is listing 3 (DIRS/DIR003), which is excluded: a run never "
       "picks from it, but copies entries into it",
       0},
  };
}

}  // namespace quarveld::test
