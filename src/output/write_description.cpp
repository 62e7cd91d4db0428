#include "output/write_description.h"


namespace quarveld {

void write_description(RunState& run) {
  Services& s = run.services;
  TextFiles& files = s.files;
  Whole f = files.free_file_number();
  run.current_path = run.config.target_listing;
  if (run.config.always_append == Whole(1) || run.pass_number >= Whole(2)) {
    files.open_append_shared(run.current_path, f);
  } else {
    files.open_output_shared(run.current_path, f);
  }
  s.console.print_line({"Writing File Desc."});

  TextFiles::WriteMark block_start = files.mark(f);
  try {
    for (int slot = 0; slot < run.block.line_count.value(); ++slot) {
      files.write_line(f, run.block.slots[slot].view());
    }
  } catch (const RunError&) {
    // Take back the part of the block that did reach the disk; the failure
    // itself still goes to the error trap.
    try {
      files.take_back(f, block_start);
    } catch (const RunError&) {
    }
    throw;
  }
  for (Text& slot : run.block.slots) slot = Text();
  files.close_file(f);
  s.console.print_line({"File Description Written!!"});
  s.console.print_line();
}

}  // namespace quarveld
