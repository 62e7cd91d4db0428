#include "output/write_description.h"

#include <span>
#include <string>

#include "output/journal.h"
#include "output/target_plan.h"
#include "services/run_state.h"

namespace quarveld {

void write_description(RunState& run) {
  Services& s = run.services;
  TextFiles& files = s.files;
  Whole f = files.free_file_number();
  run.current_path = run.config.target_listing;
  // What the open meets is decided by the same plan that the check
  // reports; a refusal it finds is raised before anything is opened.
  TargetPlan plan = plan_target(files, run.current_path, target_start(run.config, run.pass_number),
                                run.configuration_id);
  files.open_as_planned(run.current_path, f, plan.write);
  s.console.print_line({"Writing File Desc."});
  // A log shows which listing this pass drew from before its block lands.
  s.console.show_now();

  TextFiles::WriteMark block_start = files.mark(f);
  std::string bytes = files.block_bytes(
      f, std::span<const Text>(run.block.slots.data(),
                               static_cast<std::size_t>(run.block.line_count.value())));
  // So that a kill in the middle of the write can be taken back.
  record_block(run, f, block_start.length, bytes);
  try {
    // The block's lines go out together, so that the BBS appending at the
    // same moment can neither split a line nor land inside the block.
    files.write_block(f, bytes);
  } catch (const RunError&) {
    // Take back the part of the block that did reach the disk; the failure
    // itself goes to the error trap.  When the target cannot be cut (a file
    // that may only grow), the failure of the write is still the one
    // reported, as its cause (a full disk); the target then ends in the
    // part of the block that reached it.
    try {
      files.take_back(f, block_start);
    } catch (const RunError&) {
    }
    throw;
  }
  for (Text& slot : run.block.slots) slot = Text();
  // A disk that writes late (a network or user-space file system, a quota)
  // may report only at the close that the block was lost.
  files.close_file(f);
  s.console.print_line({"File Description Written!!"});
  s.console.print_line();
}

}  // namespace quarveld
