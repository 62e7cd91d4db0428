#include "driver/preflight.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "config/configuration.h"
#include "config/configuration_warnings.h"
#include "driver/run.h"
#include "failure/error_words.h"
#include "failure/remedies.h"
#include "listing/listing_format.h"
#include "listing/pick_listing.h"
#include "listing/scan.h"
#include "output/journal.h"
#include "output/target_plan.h"
#include "platform/platform.h"
#include "services/report_lines.h"

namespace quarveld {

namespace {

// Colours of the report: what is fine, what would halt a run, what would
// abort it, and the lines that frame it.
constexpr int kFineColour = 10;
constexpr int kHaltColour = 14;
constexpr int kAbortColour = 12;
constexpr int kFrameColour = 15;
// What a run would do otherwise than the sysop may have meant.
constexpr int kWarningColour = 13;

// How a run would fare with one thing the check looked at.
enum class Outcome { kFine, kHalts, kAborts };

// Prints one line of the report, wrapped to the screen's width.
void print_report_line(Console& console, std::string_view line) {
  for (const std::string& part : wrap_report_line(line)) {
    console.print_line({std::string_view(part)});
  }
}

// The note on a listing's line for the rules of dashes it holds, which are
// not counted as entries; empty when it has none.
std::string rules_note(long long rules) {
  if (rules == 0) return "";
  return "; " + std::to_string(rules) + (rules == 1 ? " rule line" : " rule lines") +
         " not counted";
}

// What a listing saved with LF-only line ends gets, when the run reads it
// as one long line: a line too long (error 15, no count), no entry at all,
// or one entry that is the whole listing, which a run that picks it copies
// into the target, bare LFs and all.  A listing of mixed line ends (LF
// alone beside CR LF) where a run finds no entry or a line too long gets
// the same with its own words.
std::string lf_listing_line(TextFiles& files, const std::string& path, std::optional<Whole> count,
                            LineEndMix mix) {
  bool mixed = mix == LineEndMix::kMixed;
  std::string line = mixed ? "mixed line ends: a run reads each line that ends in LF alone as "
                             "one with the line after it"
                           : "LF-only line ends, which a run reads as one line";
  if (!count) {
    line += " (a run that picks it aborts, error 15); ";
  } else if (*count == Whole(0)) {
    line += mixed ? ", and finds no entry (a run that picks it halts); "
                  : " with no entry (a run that picks it halts); ";
  } else {
    line += " and copies whole into the target as one entry; ";
  }
  // The command names the file as the disk holds it: one saved as
  // dir001 is not found by a command that says DIR001.
  return line +
         remedy_for(TextFault::kLfLineEnds, files.found_path(Text(path))).said(kCommandFollows);
}

// The lines of a listing with entries that end in LF alone, and whether a
// run copies them: those in an entry's block go into the target with it,
// LFs and all; the others (a header, the title after a rule) it never
// copies.
std::string lone_lfs_words(const EntryCount& counted) {
  long long all = counted.lone_lfs;
  long long copied = counted.lone_lfs_in_blocks;
  std::string words =
      std::to_string(all) + (all == 1 ? " line ends" : " lines end") + " in LF alone";
  std::string each = all == 1 ? "it" : "each";
  if (copied == 0) {
    return words + ", outside every entry's block: a run reads " + each +
           " as one with the line after it, but never copies " + (all == 1 ? "it" : "them");
  }
  if (copied < all) words += ", " + std::to_string(copied) + " in entries' blocks";
  return words + ": a run reads " + each +
         " as one with the line after it, and copies an entry's block into the target with its "
         "LFs";
}

// Why the target cannot be written, by the error number the run would end
// with.  `appends`: the first pass appends, rather than rewrites.
std::string target_failure(const TargetPlan& plan, bool appends) {
  const PathFacts& facts = plan.write.facts;
  if (plan.is_configuration) return "the board's own QUARVELD.CFG, which a run never writes";
  if (plan.write.cut_refused) {
    return appends ? "append-only (chattr +a), so a run cannot cut it at its closing Ctrl-Z"
                   : "append-only (chattr +a), so a run cannot empty it in its first pass "
                     "(always_append, line 7, is not 1)";
  }
  return target_words(plan.error(), facts);
}

std::string with_error(std::string_view what, std::string_view who, int number) {
  std::string line(what);
  line += ": ";
  line += who;
  line += " aborts (error ";
  line += std::to_string(number);
  line += ")";
  return line;
}

class Preflight {
 public:
  explicit Preflight(RunState& run) : run_(run), s_(run.services), c_(run.config) {}

  int check() {
    // Looked up first, so that each listing can be told from it.  The plan
    // is the one the first pass of a run makes before it opens the target.
    target_plan_ =
        plan_target(s_.files, c_.target_listing, target_start(c_, Whole(1)), run_.configuration_id);
    check_runs();
    check_numbers();
    check_folder();
    int highest = c_.highest_dir_number.value();
    for (int d = 1; d >= 1 && d <= highest; ++d) check_listing(Whole(d));
    check_target();
    check_journal();
    return sum_up();
  }

 private:
  void show(int colour, std::string_view line) {
    s_.console.set_colour(colour);
    print_report_line(s_.console, line);
  }

  void note(Outcome outcome) {
    if (outcome == Outcome::kAborts) aborts_ = true;
    if (outcome == Outcome::kHalts) halts_ = true;
  }

  // A run going on now holds the board, or the target (another board's run
  // that writes the same target): a run started meanwhile ends with 70.
  // Looked at by taking each lock for a moment, which keeps no run out.
  void check_runs() {
    if (s_.files.board_held(Text(kConfigFileName))) {
      note(Outcome::kAborts);
      show(kAbortColour,
           "A run on this board is going on: a run started meanwhile aborts (error 70)");
    } else if (s_.files.target_held(c_.target_listing)) {
      note(Outcome::kAborts);
      show(kAbortColour, "Target " + c_.target_listing.str() +
                             ": another board's run writes it now: a run started meanwhile "
                             "aborts (error 70)");
    }
  }

  void check_numbers() {
    if (!any_listing_acceptable(c_)) {
      show(kHaltColour, "No DIR directory can be picked: a run halts in its first pass");
      note(Outcome::kHalts);
    }
    warn_of_no_passes();
  }

  // A run with entries_per_run below 1 completes without copying an entry.
  void warn_of_no_passes() {
    int passes = c_.entries_per_run.value();
    if (passes >= 1) return;
    show(kWarningColour, "Warning: entries_per_run (line 9) is " + std::to_string(passes) +
                             (passes < 0 ? ", below 1" : "") +
                             ": a run copies nothing and completes; write in line 9 how many "
                             "entries a run copies");
  }

  void check_folder() {
    PathFacts facts = s_.files.examine(c_.dir_folder);
    std::string line = "Listing folder " + c_.dir_folder.str() + ": ";
    if (facts.kind == PathFacts::Kind::kFolder) {
      // One reading of the folder tells which listings are there at all, so
      // that a board of thousands of numbers and a few listings is checked
      // at once; the listings it holds are then opened and read as a run
      // reads them.
      folder_index_ = s_.files.index_folder(c_.dir_folder);
      show(kFrameColour, line + "found");
    } else if (facts.write_error == err::kBadFileName) {
      // The opens refuse every listing's name before they reach the disk.
      show(kAbortColour, line + "not a usable folder name");
    } else {
      // The run's own open of the first listing a run may pick tells what
      // a run meets.  Where it is error 76, as it is for a missing folder,
      // every listing in it fails alike: this line says so, once, and the
      // listings' lines are left out.  Otherwise (a drive without a medium,
      // a folder that may not be searched) each listing's line tells.
      line += facts.kind == PathFacts::Kind::kMissing ? "not found" : "not a folder";
      int error = first_listing_error();
      if (error == err::kPathNotFound) {
        folder_fails_ = true;
        line += ": a run that picks a listing aborts (error 76); " + folder_hint(c_.dir_folder, 11);
      }
      show(kAbortColour, line);
    }
  }

  // The error number the run's open of the first listing that a run may
  // pick raises; 0 when it opens, or when every listing is excluded.
  int first_listing_error() {
    for (int d = 1; d >= 1 && d <= c_.highest_dir_number.value(); ++d) {
      if (listing_excluded(c_, Whole(d))) continue;
      Whole f = s_.files.free_file_number();
      try {
        s_.files.open_input_shared(Text(c_.dir_folder.str() + listing_file_name(Whole(d)).str()),
                                   f);
        s_.files.close_file(f);
        return 0;
      } catch (const RunError& e) {
        s_.files.close_file(f);
        return e.number();
      }
    }
    return 0;
  }

  // Whether `path` starts with a drive letter ("C:\\", "C:/") where this
  // system has no drives.
  static bool written_for_drives(const Text& path) {
    std::string_view p = path.view();
    return !paths_have_drive_letters() && p.size() >= 3 &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
  }

  // The hint for a folder that is not found on the path that configuration
  // line `line` gives: a drive letter, where this system has none, is a
  // folder's name (said once a check); else the typo or the blank at the
  // line's end that line 6 is warned of too.  Empty for a drive letter
  // already hinted at.
  std::string folder_hint(const Text& path, int line) {
    std::string_view p = path.view();
    if (written_for_drives(path)) {
      if (drive_hint_given_) return "";
      drive_hint_given_ = true;
      // Built up in place: g++ 12 warns falsely (-Wrestrict) of a chain of
      // + on a temporary string here.
      std::string hint = "\"";
      hint.append(p.substr(0, 2));
      hint += "\" is a folder's name here, not a drive: write in line ";
      hint += std::to_string(line);
      hint += " the path as this system names it";
      return hint;
    }
    return "if the board's folder is meant, line " + std::to_string(line) +
           " has a typo or a blank at its end";
  }

  void check_listing(Whole number) {
    char shown_number[8];
    std::snprintf(shown_number, sizeof shown_number, "%5d", number.value());
    Text name = listing_file_name(number);
    std::string path = c_.dir_folder.str() + name.str();
    std::string line = std::string(shown_number) + "  " + path + "  ";
    bool excluded = listing_excluded(c_, number);
    if (target_facts().id && names_the_target(name, path) && same_as_target_++ == 0) {
      target_as_listing_ = {number, path, excluded};
    }
    if (excluded) {
      ++excluded_;
      show(kFrameColour, line + "excluded: never picked, not read");
      return;
    }
    Whole f = s_.files.free_file_number();
    try {
      run_.current_path = Text(path);
      if (folder_index_ != nullptr && !folder_index_->may_hold(name.view())) {
        throw RunError(err::kFileNotFound);
      }
      s_.files.open_input_shared(run_.current_path, f);
      EntryCount counted = count_entries(s_.files.reading(f), CountWalk::kLoneLfs);
      Whole count = counted.entries;
      // Lines are parted at CR alone: a listing of more than one line has a
      // CR, and one line is looked at again for it.
      LineEndMix mix = counted.lone_lfs == 0 ? LineEndMix::kCr
                       : counted.lines > 1   ? LineEndMix::kMixed
                                             : line_ends_of(f);
      if (counted.lone_lfs != 0 && mix == LineEndMix::kCr) mix = LineEndMix::kMixed;
      const std::string rules = rules_note(counted.rules);
      // A line carries one command, at its end: the Ctrl-Z's remedy is
      // given where no line-end remedy follows.
      bool other_remedy = mix != LineEndMix::kCr || counted.lone_lfs_in_blocks != 0;
      const std::string ctrl_z = counted.ctrl_z ? ctrl_z_note(f, path, !other_remedy) : "";
      const std::string note_of_rules = rules + ctrl_z;
      s_.files.close_file(f);
      char shown_count[32];
      std::snprintf(shown_count, sizeof shown_count, "%5d entries  ", count.value());
      // Made only for a line that gives it: found_path looks each name of
      // the path up in the file system.
      auto remedy = [&] {
        return remedy_for(TextFault::kLfLineEnds, s_.files.found_path(Text(path)))
            .said(kCommandFollows);
      };
      if (count == Whole(0)) {
        ++empty_;
        note(Outcome::kHalts);
        show(kHaltColour,
             line + (mix != LineEndMix::kCr
                         ? lf_listing_line(s_.files, path, Whole(0), mix)
                         : shown_count +
                               ("empty: a run that picks it halts" + rules +
                                "; exclude it in lines 1 to 5 until it holds an entry" + ctrl_z)));
      } else if (mix == LineEndMix::kLfOnly) {
        // The one long line looks like an entry: a run that picks it
        // completes, but puts the whole listing into the target as one
        // entry.  The check fails such a board as it fails one that aborts.
        ++failing_;
        spoils_target_ = true;
        show(kAbortColour, line + lf_listing_line(s_.files, path, Whole(1), mix));
      } else if (counted.lone_lfs_in_blocks != 0) {
        // A run that picks an entry whose block holds a lone LF copies it
        // into the target as it is: failed as the LF-only listing is.
        ++failing_;
        spoils_target_ = true;
        show(kAbortColour, line + shown_count + "mixed line ends" + note_of_rules + "; " +
                               lone_lfs_words(counted) + "; " + remedy());
      } else if (mix == LineEndMix::kMixed) {
        ++fine_;
        show(kWarningColour, line + shown_count + "fine" + note_of_rules +
                                 "; mixed line ends: " + lone_lfs_words(counted) + "; " + remedy());
      } else {
        ++fine_;
        show(kFineColour, line + shown_count + "fine" + note_of_rules);
      }
    } catch (const RunError& e) {
      LineEndMix mix = e.number() == err::kStringTooLong ? line_ends_of(f) : LineEndMix::kCr;
      bool lf_only = mix != LineEndMix::kCr;
      s_.files.close_file(f);
      ++failing_;
      note(Outcome::kAborts);
      // The folder's line said it for every listing in it.
      if (folder_fails_ && e.number() == err::kPathNotFound) return;
      std::string verdict =
          lf_only ? lf_listing_line(s_.files, path, std::nullopt, mix)
                  : with_error(listing_words(e.number()), "a run that picks it", e.number());
      // Whether a listing of this number is yet to come or not, a run
      // that never draws the number never opens it.
      if (e.number() == err::kFileNotFound) {
        verdict += "; highest_dir_number (line 8) below " + std::to_string(number.value()) +
                   ", or an exclusion in lines 1 to 5, keeps a run from picking it";
      }
      show(kAbortColour, line + verdict);
    }
  }

  // The note on a listing's line for a Ctrl-Z that ends its text before
  // lines that a run never reads: the line it stands in, and how many lines
  // follow it (as a run would part them, at CR), and with `remedy` how to
  // take the Ctrl-Z out of the listing at `path`.  Empty when nothing but
  // line ends follows it, as a Ctrl-Z at the end of an MS-DOS file.
  std::string ctrl_z_note(Whole f, const std::string& path, bool remedy) {
    std::uint64_t line = 1;   // the line the Ctrl-Z stands in
    std::uint64_t after = 0;  // lines after it
    bool met = false;         // the Ctrl-Z has been read
    bool in_line = false;     // a line after it has begun, and not ended
    char bytes[64 * 1024];
    try {
      for (std::uint64_t at = 0;;) {
        std::size_t got = s_.files.read_bytes(f, at, bytes, sizeof bytes);
        if (got == 0) break;
        at += got;
        for (std::size_t i = 0; i < got; ++i) {
          char c = bytes[i];
          if (!met) {
            if (c == kCtrlZ) met = true;
            line += c == '\r' ? 1 : 0;
          } else if (c == '\r') {
            after += in_line ? 1 : 0;
            in_line = false;
          } else if (c != '\n') {
            in_line = true;
          }
        }
      }
    } catch (const RunError&) {
      return "";
    }
    after += in_line ? 1 : 0;
    if (after == 0) return "";
    return "; its text ends at a Ctrl-Z in line " + std::to_string(line) + ", and a run never " +
           "reads the " + (after == 1 ? std::string("line") : std::to_string(after) + " lines") +
           " after it" +
           (remedy ? "; " + remedy_for(TextFault::kEarlyCtrlZ, s_.files.found_path(Text(path)))
                                .said(kCommandFollows)
                   : std::string());
  }

  // How the lines of open listing f end, by its first 4096 bytes (up to a
  // Ctrl-Z); kCr when it cannot tell.
  LineEndMix line_ends_of(Whole f) {
    try {
      char start[4096];
      return line_end_mix(std::string_view(start, s_.files.read_bytes(f, 0, start, sizeof start)));
    } catch (const RunError&) {
      return LineEndMix::kCr;
    }
  }

  // Whether the listing at `path` is the target's file, as the opens find
  // both: the same file by another spelling or through a link.
  bool names_the_target(const Text& name, const std::string& path) {
    if (folder_index_ != nullptr && !folder_index_->may_hold(name.view())) {
      return false;
    }
    try {
      return s_.files.examine(Text(path)).id == target_facts().id;
    } catch (const RunError&) {
      return false;  // a path too long to open is no file at all
    }
  }

  // A target that is one of the board's own listings gets entries copied
  // into it, and a run that may pick it copies the copies.
  void warn_of_target_as_listing() {
    if (same_as_target_ == 0) return;
    const TargetAsListing& t = target_as_listing_;
    bool rewrites = !(c_.always_append == Whole(1));
    std::string number = std::to_string(t.number.value());
    std::string line =
        "Warning: target " + c_.target_listing.str() + " is listing " + number + " (" + t.path;
    if (same_as_target_ > 1) {
      line += ", and " + std::to_string(same_as_target_ - 1) + " more of the board's numbers";
    }
    line += "), ";
    std::string emptied = rewrites ? ", after emptying it in its first pass" : "";
    if (t.excluded) {
      line += "which is excluded: a run never picks from it, but copies entries into it" + emptied;
    } else {
      line += "which is not excluded: a run copies entries into a listing it picks from" + emptied +
              ", and may copy them again; exclude " + number +
              " in one of lines 1 to 5, or point line 6 at a listing of its own";
    }
    show(kWarningColour, line);
  }

  // What a run would do to a target that is there: count its entries and
  // look at its last line, reading it without changing it.
  void look_into_target() {
    const Text& target = c_.target_listing;
    Whole f = s_.files.free_file_number();
    try {
      s_.files.open_input_shared(target, f);
      Whole entries = count_entries(s_.files.reading(f)).entries;
      bool unended = s_.files.last_line_unended(f);
      s_.files.close_file(f);
      // A run that rewrites the target leaves in it the entries it wrote,
      // one a pass: only more than that is something else's.
      if (!(c_.always_append == Whole(1)) && entries > c_.entries_per_run) {
        std::string passes = std::to_string(c_.entries_per_run.value());
        show(kWarningColour, "Warning: target " + target.str() + " holds " +
                                 std::to_string(entries.value()) + " entries, more than the " +
                                 passes + " a run writes, and always_append (line 7) is " +
                                 std::to_string(c_.always_append.value()) +
                                 ": the first pass of a run empties it; unless it is a listing "
                                 "of its own, write 1 in line 7, or point line 6 at one");
      } else if (c_.always_append == Whole(1) && unended) {
        show(kWarningColour, "Warning: target " + target.str() +
                                 " ends in a line without CR LF: a run ends that line before its "
                                 "first block; look at what wrote it last");
      }
    } catch (const RunError&) {
      // A target that cannot be read is one that a run only writes to.
      s_.files.close_file(f);
    }
  }

  void check_target() {
    const Text& target = c_.target_listing;
    const PathFacts& facts = target_facts();
    bool appends = c_.always_append == Whole(1);
    // An empty line 6 shows as "", so that the line does not read "Target : ".
    std::string line = "Target " + (target.empty() ? std::string("\"\"") : target.str()) + ": ";
    if (target_plan_.error() != 0) {
      target_fine_ = false;
      note(Outcome::kAborts);
      std::string hint;
      if (target_plan_.error() == err::kPathNotFound && written_for_drives(target)) {
        hint = folder_hint(target, 6);
        if (!hint.empty()) hint.insert(0, "; ");
      }
      show(kAbortColour,
           line + with_error(target_failure(target_plan_, appends), "a run", target_plan_.error()) +
               " at its first write" + hint);
      return;
    }
    switch (facts.kind) {
      case PathFacts::Kind::kMissing:
        if (facts.dangling_link) {
          show(kWarningColour, "Warning: target " + target.str() +
                                   " is a link to a file that is not there: a run creates that "
                                   "file; if it is on a disk that is not mounted, mount it first");
          return;
        }
        // In quotes, so that a blank at the end of line 6 shows.
        show(kWarningColour, "Warning: target \"" + target.str() +
                                 "\" is not there: a run creates it; if the board's listing is "
                                 "meant, line 6 has a typo or a blank at its end");
        return;
      case PathFacts::Kind::kFile:
        line +=
            appends ? "found; a run appends to it" : "found; a run rewrites it in its first pass";
        break;
      default:
        line += "not a plain file; a run writes to it all the same";
        break;
    }
    show(kFineColour, line);
    // A run without passes leaves the target alone.
    if (facts.kind == PathFacts::Kind::kFile && c_.entries_per_run >= Whole(1)) {
      look_into_target();
      warn_of_target_as_listing();
    }
  }

  // What the next run does about a block that a killed run left cut.
  void check_journal() {
    JournalReport report = report_journal(s_.files, c_);
    if (!report.line.empty()) show(kWarningColour, report.line);
  }

  int sum_up() {
    std::string line = "Listings: " + std::to_string(fine_) + " fine, " + std::to_string(empty_) +
                       " empty, " + std::to_string(failing_) + " failing, " +
                       std::to_string(excluded_) + " excluded; target " +
                       (target_fine_ ? "fine" : "failing") + ": ";
    int status = exit_status::kCompleted;
    if (c_.entries_per_run < Whole(1)) {
      line += "with no passes, a run would complete.";
    } else if (aborts_) {
      line += "a run could abort.";
      status = exit_status::kAborted;
    } else if (spoils_target_) {
      line += "a run could copy lines that end in LF alone into the target.";
      status = exit_status::kAborted;
    } else if (halts_) {
      line += "a run could halt.";
      status = exit_status::kHalted;
    } else {
      line += "a run would complete.";
    }
    show(kFrameColour, line);
    return status;
  }

  RunState& run_;
  Services& s_;
  const RunConfig& c_;
  bool aborts_ = false;
  bool halts_ = false;
  // A listing that a run could copy lines of into the target with their
  // lone LFs: an LF-only one, whole, as one entry, or one of mixed line ends.
  bool spoils_target_ = false;
  // The listing folder is not there: every listing's open raises 76.
  bool folder_fails_ = false;
  // The hint that a drive letter is a folder's name here has been given.
  bool drive_hint_given_ = false;
  bool target_fine_ = true;
  std::unique_ptr<FolderIndex> folder_index_;
  long fine_ = 0;
  long empty_ = 0;
  long failing_ = 0;
  long excluded_ = 0;
  const PathFacts& target_facts() const { return target_plan_.write.facts; }
  TargetPlan target_plan_;
  // The first listing number whose file is the target, and how many are.
  struct TargetAsListing {
    Whole number;
    std::string path;
    bool excluded = false;
  };
  TargetAsListing target_as_listing_;
  long same_as_target_ = 0;
};

int check_armed(RunState& run) {
  Services& s = run.services;
  run.checking = true;
  s.console.set_colour(kFrameColour);
  // Said before the trap's lines when the loading fails, after its lines
  // when it succeeds.
  std::vector<std::string> warnings = configuration_warnings(s.files);
  auto warn = [&] {
    s.console.set_colour(kWarningColour);
    for (const std::string& w : warnings) print_report_line(s.console, w);
    s.console.set_colour(kFrameColour);
  };
  try {
    // A check locks nothing: a run that starts meanwhile must not see 70.
    load_configuration(run, LockMode::kOpenOnly);
  } catch (const RunError&) {
    warn();
    throw;
  }
  warn();
  prepare_listing_folder(run.services, run.config);
  return Preflight(run).check();
}

}  // namespace

int check_quarveld(Services& services, std::string* early_error) {
  return run_with_trap(services, early_error, check_armed);
}

}  // namespace quarveld
