#include "config/configuration.h"

#include <string_view>

#include "services/numbers.h"
#include "services/run_state.h"

namespace quarveld {

void load_configuration(RunState& run, LockMode mode) {
  Services& s = run.services;
  RunConfig& c = run.config;
  Whole f = s.files.free_file_number();
  run.current_path = run.config_path;
  // config_path is the file's name as the messages show it.  The file is
  // opened by its own name, from the current directory itself, so that a
  // current directory whose name cannot be found again is no obstacle.
  s.files.open_input(Text(kConfigFileName), f);
  s.files.lock_board(f, mode);
  s.console.print_line({"Loading CFG file records."});

  // Each number line is converted, and its range tested, before the next is read.
  auto number = [&] { return parse_number(s.files.read_line_view(f)); };
  // An editor's UTF-8 byte-order mark in front of the first line is not part
  // of it, so that line still reads as the number it shows.
  std::string_view first = s.files.read_line_view(f);
  if (first.starts_with(kByteOrderMark)) first.remove_prefix(kByteOrderMark.size());
  c.excluded_dir_1 = parse_number(first);
  c.excluded_dir_2 = number();
  c.excluded_dir_3 = number();
  c.excluded_dir_4 = number();
  c.excluded_dir_5 = number();
  c.target_listing = s.files.read_line(f);
  c.always_append = number();
  c.highest_dir_number = number();
  c.entries_per_run = number();
  c.stamp_today = number();
  c.dir_folder = s.files.read_line(f);

  s.files.close_file(f);
  // Another board's run may write the same target (its own QUARVELD.CFG
  // naming it, by another spelling or through a link).
  // What another run holds is the target then: a 70 names it.  The
  // configuration's path is the current path again once the lock is taken.
  run.current_path = c.target_listing;
  s.files.lock_target(c.target_listing, mode);
  run.current_path = run.config_path;
  s.console.print_line({"CFG file records loaded!"});
}

}  // namespace quarveld
