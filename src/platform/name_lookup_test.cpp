// Paths from a PC configuration on a case-sensitive disk: "\" between
// folders, names matched without regard to case, exact names first.
#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_board.h"

namespace quarveld {
namespace {

using test::TestBoard;

// A board holding quarveld.cfg, dirs/dir001, dirs/DIR002, and two files
// whose names differ only in case.
struct Board {
  Board() {
    board.write("quarveld.cfg", "cfg");
    board.write("dirs/dir001", "one");
    board.write("dirs/DIR002", "two");
    board.write("BOTH.TXT", "upper");
    board.write("both.txt", "lower");
    board.write("caf\x90/men\x9a.txt", "accented capitals");  // CAFÉ/MENÜ.TXT, PC bytes
  }
  std::string at(const std::string& relative) const { return board.path() + "/" + relative; }
  TestBoard board;
};

TEST(ResolvePath, RelativePathsFromTheBase) {
  Board b;
  struct Case {
    const char* path;
    const char* resolved;  // relative to the board
  };
  const Case cases[] = {
      {"quarveld.cfg", "quarveld.cfg"},
      {"QUARVELD.CFG", "quarveld.cfg"},
      {"Quarveld.Cfg", "quarveld.cfg"},
      {"dirs/dir001", "dirs/dir001"},
      {"dirs\\dir001", "dirs/dir001"},
      {"DIRS\\DIR001", "dirs/dir001"},
      {"DIRS\\dir002", "dirs/DIR002"},
      // An exact match wins over one that differs in case.
      {"BOTH.TXT", "BOTH.TXT"},
      {"both.txt", "both.txt"},
      // With only inexact matches, the first in byte order is taken.
      {"Both.Txt", "BOTH.TXT"},
      // A missing name is kept as written, and so is the rest after it.
      {"DIRS\\NEWFILE", "dirs/NEWFILE"},
      {"NEWUPLDS", "NEWUPLDS"},
      {"Missing\\Dirs\\DIR001", "Missing/Dirs/DIR001"},
      {"DIRS\\Missing\\QUARVELD.CFG", "dirs/Missing/QUARVELD.CFG"},
      // A trailing separator stays: it names a folder.
      {"DIRS\\", "dirs/"},
      // The PC's accented letters fold as DOS folds them: é finds É and ü
      // finds Ü, and a letter without a capital of its own finds the plain
      // one (î finds I).
      {"CAF\x82\\MEN\x81.TXT", "caf\x90/men\x9a.txt"},
      {"caf\x90\\men\x9a.txt", "caf\x90/men\x9a.txt"},
      {"D\x8CRS\\D\x8CR001", "dirs/dir001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(resolve_path(c.path, b.board.path()), b.at(c.resolved));
    EXPECT_EQ(resolve_path(c.path, b.board.path() + "/"), b.at(c.resolved));
  }
}

TEST(ResolvePath, AbsolutePathsIgnoreTheBase) {
  Board b;
  std::string backslashed = b.board.path();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  struct Case {
    std::string path;
    std::string resolved;
  };
  const Case cases[] = {
      {b.at("DIRS/DIR001"), b.at("dirs/dir001")},
      {backslashed + "\\DIRS\\DIR001", b.at("dirs/dir001")},
      {b.at("QUARVELD.CFG"), b.at("quarveld.cfg")},
      {b.at("NEW"), b.at("NEW")},
      {"/", "/"},
      {"\\", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(resolve_path(c.path, "/no/such/base"), c.resolved);
  }
}

TEST(ResolvePath, DotAndDotDotAreFollowed) {
  Board b;
  namespace fs = std::filesystem;
  struct Case {
    const char* path;
    std::string base;
    std::string names;  // the existing file or folder reached
  };
  const Case cases[] = {
      {".\\QUARVELD.CFG", b.board.path(), b.at("quarveld.cfg")},
      {"DIRS\\..\\QUARVELD.CFG", b.board.path(), b.at("quarveld.cfg")},
      {"..\\QUARVELD.CFG", b.at("dirs"), b.at("quarveld.cfg")},
      {"..\\DIRS\\.\\DIR001", b.at("dirs"), b.at("dirs/dir001")},
      {".", b.board.path(), b.board.path()},
      {"..", b.at("dirs"), b.board.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string resolved = resolve_path(c.path, c.base);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(resolved, c.names, error)) << resolved << " " << error.message();
  }
}

}  // namespace
}  // namespace quarveld
