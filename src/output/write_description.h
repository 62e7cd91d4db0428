// Writing the description block to the target listing.
//
// The first pass of a run rewrites the target from empty unless
// always_append is 1; every other pass appends.  The target's plan
// (target_plan.h) is made first, and a refusal it finds, such as a target
// that is QUARVELD.CFG itself, is raised before the target is opened.  Each line goes out as the
// block holds it, followed by CR LF; afterwards all sixteen slots are empty.
// The disk sets the block's room aside before its first byte is written, so a
// full disk normally fails the write before anything of it reaches the
// target.  Where room cannot be set aside and a write fails part of the way,
// the target is cut back to where this block began, so it never ends in half
// a block; when even that is refused (a file that may only grow), the target
// keeps the part written and the write's failure is what the run reports.
// The target is closed, and what the close answers looked at, before the
// block is reported written.
#pragma once

namespace quarveld {

struct RunState;

void write_description(RunState& run);

}  // namespace quarveld
