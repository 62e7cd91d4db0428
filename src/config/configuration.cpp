#include "config/configuration.h"

#include "services/numbers.h"

namespace quarveld {

void load_configuration(RunState& run) {
  Services& s = run.services;
  RunConfig& c = run.config;
  Whole f = s.files.free_file_number();
  run.current_path = run.config_path;
  s.files.open_input(run.current_path, f);
  s.console.print_line({"Loading CFG file records."});

  // Each number line is converted, and its range tested, before the next is read.
  auto number = [&] { return parse_number(s.files.read_line_view(f)); };
  c.excluded_dir_1 = number();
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
  s.console.print_line({"CFG file records loaded!"});
}

}  // namespace quarveld
