// The remedies in a POSIX shell's words: sed one-liners, the path quoted
// where the shell would read it otherwise, "\" taken as the separator.
#include "failure/remedies.h"

#include <gtest/gtest.h>

namespace quarveld {
namespace {

TEST(Remedies, ShellOneLiners) {
  struct Case {
    TextFault fault;
    const char* path;
    const char* said;
  };
  const Case cases[] = {
      {TextFault::kLfLineEnds, "DIRS/DIR001", "make them CR LF with sed -i 's/$/\\r/' DIRS/DIR001"},
      {TextFault::kLfLineEnds, "DIRS\\DIR001",
       "make them CR LF with sed -i 's/$/\\r/' DIRS/DIR001"},
      {TextFault::kLfLineEnds, "MY DIRS/it's",
       "make them CR LF with sed -i 's/$/\\r/' 'MY DIRS/it'\\''s'"},
      {TextFault::kDoubledCr, "QUARVELD.CFG",
       "make them CR LF with sed -i 's/\\r\\r*$/\\r/' QUARVELD.CFG"},
      {TextFault::kUtf8Mark, "QUARVELD.CFG",
       "remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' QUARVELD.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Remedy r = remedy_for(c.fault, c.path);
    EXPECT_EQ(r.said(), c.said);
    EXPECT_EQ(r.said('\n'), r.words + "\n" + r.command);
  }
}

}  // namespace
}  // namespace quarveld
