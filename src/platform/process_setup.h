// Preparing the process before a run.
//
// A batch job may start the program with standard output closed or piped to
// a reader that goes away.  Neither may end the run or reach the listings:
// the standard descriptors are kept open (on the null device if need be), so
// that no listing or target opened later can take their number and receive
// console lines, and a closed pipe is ignored instead of killing the process.
// Likewise a file-size limit: the write that passes it fails as a full disk.
#pragma once

namespace quarveld {

void prepare_process();

}  // namespace quarveld
