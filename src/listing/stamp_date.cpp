#include "listing/stamp_date.h"

#include "services/run_state.h"

namespace quarveld {

Text stamped_entry_line(const Text& line, std::string_view new_date) {
  return Text(line.left(23)) + new_date + line.mid(32, 47);
}

void stamp_date(RunState& run) {
  Text today = run.services.today_text();  // MM-DD-YYYY, read anew every pass
  Text new_date = Text(today.left(6)) + today.mid(9, 2);
  run.services.console.print_line({"Replacing date with today's: ", new_date});
  run.block.slots[0] = stamped_entry_line(run.block.slots[0], new_date.view());
}

}  // namespace quarveld
