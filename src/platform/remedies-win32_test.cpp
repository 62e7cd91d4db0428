// The remedies in a Windows sysop's words: the command prompt and Notepad,
// never a POSIX tool.
#include "failure/remedies.h"

#include <gtest/gtest.h>

namespace quarveld {
namespace {

TEST(Remedies, WindowsWords) {
  struct Case {
    TextFault fault;
    const char* path;
    const char* said;
  };
  const Case cases[] = {
      {TextFault::kLfLineEnds, "DIRS\\DIR001",
       "make them CR LF at the command prompt with type DIRS\\DIR001 | more /p > "
       "DIRS\\DIR001.NEW && move /y DIRS\\DIR001.NEW DIRS\\DIR001"},
      {TextFault::kLfLineEnds, "MY DIRS\\DIR001",
       "make them CR LF at the command prompt with type \"MY DIRS\\DIR001\" | more /p > "
       "\"MY DIRS\\DIR001.NEW\" && move /y \"MY DIRS\\DIR001.NEW\" \"MY DIRS\\DIR001\""},
      {TextFault::kDoubledCr, "QUARVELD.CFG",
       "make them CR LF: copy its settings into a new Notepad file, without the empty lines "
       "between them, and save that over it"},
      {TextFault::kUtf8Mark, "QUARVELD.CFG",
       "remove it: open it in Notepad and save it with Save As, encoding ANSI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Remedy r = remedy_for(c.fault, c.path);
    EXPECT_EQ(r.said(), c.said);
    EXPECT_EQ(r.said().find("sed"), std::string::npos);
  }
}

}  // namespace
}  // namespace quarveld
