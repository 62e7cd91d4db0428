// The remedies in each shell's words, on every host: sed one-liners for a
// POSIX shell (the path quoted where the shell would read it otherwise, "\"
// taken as the separator), the command prompt and Notepad for Windows
// (never a POSIX tool).
#include "failure/remedies.h"

#include <gtest/gtest.h>

namespace quarveld {
namespace {

// One row of the test: the inputs of remedy_for and the full text expected from said(), words and
// command joined by a blank.
struct Case {
  CommandShell shell;
  TextFault fault;
  const char* path;
  const char* said;
};

TEST(Remedies, EachShellsWords) {
  // The first two rows expect the same text, since the POSIX remedy turns "\" into "/". In "MY
  // DIRS/it's" the blank forces single quotes, and the apostrophe closes them, stands escaped and
  // opens them again: 'MY DIRS/it'\''s'. For the command prompt, ".NEW" is added before quoting,
  // so it ends up inside the double quotes.
  const Case cases[] = {
      {CommandShell::kPosixShell, TextFault::kLfLineEnds, "DIRS/DIR001",
       "make them CR LF with sed -i 's/\\r*$/\\r/' DIRS/DIR001"},
      {CommandShell::kPosixShell, TextFault::kLfLineEnds, "DIRS\\DIR001",
       "make them CR LF with sed -i 's/\\r*$/\\r/' DIRS/DIR001"},
      {CommandShell::kPosixShell, TextFault::kLfLineEnds, "MY DIRS/it's",
       "make them CR LF with sed -i 's/\\r*$/\\r/' 'MY DIRS/it'\\''s'"},
      {CommandShell::kPosixShell, TextFault::kDoubledCr, "QUARVELD.CFG",
       "make them CR LF with sed -i 's/\\r*$/\\r/' QUARVELD.CFG"},
      {CommandShell::kPosixShell, TextFault::kUtf8Mark, "QUARVELD.CFG",
       "remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' QUARVELD.CFG"},
      {CommandShell::kPosixShell, TextFault::kEarlyCtrlZ, "MY DIRS/DIR001",
       "remove the Ctrl-Z with sed -i 's/\\x1a//g' 'MY DIRS/DIR001'"},
      {CommandShell::kCommandPrompt, TextFault::kEarlyCtrlZ, "DIRS\\DIR001",
       "remove the Ctrl-Z in an editor that changes no other byte"},
      {CommandShell::kCommandPrompt, TextFault::kLfLineEnds, "DIRS\\DIR001",
       "make them CR LF at the command prompt with type DIRS\\DIR001 | more /p > "
       "DIRS\\DIR001.NEW && move /y DIRS\\DIR001.NEW DIRS\\DIR001"},
      {CommandShell::kCommandPrompt, TextFault::kLfLineEnds, "MY DIRS\\DIR001",
       "make them CR LF at the command prompt with type \"MY DIRS\\DIR001\" | more /p > "
       "\"MY DIRS\\DIR001.NEW\" && move /y \"MY DIRS\\DIR001.NEW\" \"MY DIRS\\DIR001\""},
      {CommandShell::kCommandPrompt, TextFault::kDoubledCr, "QUARVELD.CFG",
       "make them CR LF: copy its settings into a new Notepad file, without the empty lines "
       "between them, and save that over it"},
      {CommandShell::kCommandPrompt, TextFault::kUtf8Mark, "QUARVELD.CFG",
       "remove it: open it in Notepad and save it with Save As, encoding ANSI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Remedy r = remedy_for(c.fault, c.path, c.shell);
    EXPECT_EQ(r.said(), c.said);
    // A remedy without a command must give its words alone, with no separator left at the end.
    EXPECT_EQ(r.said('\n'), r.command.empty() ? r.words : r.words + "\n" + r.command);
    if (c.shell == CommandShell::kCommandPrompt) {
      // This looks for the bare letters, so a word such as "used" in a Windows remedy, or a path
      // holding them, would fail here too.
      EXPECT_EQ(r.said().find("sed"), std::string::npos);
    }
  }
}

// Without a shell named, the remedy is in this system's shell's words.
TEST(Remedies, InThisSystemsShellByDefault) {
  // The faults are listed by hand: a new TextFault is covered only once it is added here.
  for (TextFault fault : {TextFault::kLfLineEnds, TextFault::kDoubledCr, TextFault::kUtf8Mark,
                          TextFault::kEarlyCtrlZ}) {
    // The expected text is asked for with the host's own shell, so the test holds on either kind
    // of system; the wording itself is pinned by the table above.
    EXPECT_EQ(remedy_for(fault, "DIRS/DIR001").said(),
              remedy_for(fault, "DIRS/DIR001", system_command_shell()).said());
  }
}

}  // namespace
}  // namespace quarveld
