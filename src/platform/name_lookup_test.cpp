// The lookup of a configured path without regard to case, over a folder
// tree held in memory: the same table on every system.
#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quarveld {
namespace {

// A folder tree as the set of its paths ("/" and "\" between folders), each
// folder ending in a separator as the lookup hands folders over.  It counts
// the folders it lists.
class TreeInMemory : public FolderLister {
 public:
  explicit TreeInMemory(std::set<std::string> paths) : paths_(std::move(paths)) {}
  bool is_separator(char c) const override { return c == '/' || c == '\\'; }
  bool exists(const std::string& path) const override { return paths_.count(unified(path)) != 0; }
  bool list(const std::string& folder, std::vector<std::string>& names) const override {
    ++listings;
    std::string prefix = unified(folder);
    if (!prefix.empty() && paths_.count(prefix.substr(0, prefix.size() - 1)) == 0) return false;
    names.clear();
    for (const std::string& path : paths_) {
      if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = path.substr(prefix.size());
      if (rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return true;
  }
  mutable int listings = 0;

 private:
  // The path with one "/" between folders, and without a leading "./".
  static std::string unified(const std::string& given) {
    std::string path;
    for (char c : given) {
      if (c == '\\') c = '/';
      if (c != '/' || path.empty() || path.back() != '/') path.push_back(c);
    }
    while (path.starts_with("./")) path.erase(0, 2);
    return path;
  }
  std::set<std::string> paths_;
};

// A board holding quarveld.cfg, dirs/dir001, dirs/DIR002, two files whose
// names differ only in case, and a folder and file with accented capitals.
TreeInMemory board() {
  return TreeInMemory({"quarveld.cfg", "dirs", "dirs/dir001", "dirs/DIR002", "BOTH.TXT", "both.txt",
                       "caf\x90", "caf\x90/men\x9a.txt"});  // CAFÉ/MENÜ.TXT, PC bytes
}

TEST(DosLookup, EachNameNotThereAsWrittenTakesTheEntryDosWouldTake) {
  struct Case {
    const char* path;
    const char* found;
  };
  const Case cases[] = {
      {"quarveld.cfg", "quarveld.cfg"},
      {"QUARVELD.CFG", "quarveld.cfg"},
      {"Quarveld.Cfg", "quarveld.cfg"},
      {"dirs/dir001", "dirs/dir001"},
      {"DIRS/DIR001", "dirs/dir001"},
      {"DIRS/dir002", "dirs/DIR002"},
      // The separators stay as written, one or more.
      {"DIRS\\DIR001", "dirs\\dir001"},
      {"DIRS//DIR001", "dirs//dir001"},
      // An exact match wins over one that differs in case.
      {"BOTH.TXT", "BOTH.TXT"},
      {"both.txt", "both.txt"},
      // With only inexact matches, the first in byte order is taken.
      {"Both.Txt", "BOTH.TXT"},
      // A missing name is kept as written, and so is the rest after it.
      {"DIRS/NEWFILE", "dirs/NEWFILE"},
      {"NEWUPLDS", "NEWUPLDS"},
      {"Missing/Dirs/DIR001", "Missing/Dirs/DIR001"},
      {"DIRS/Missing/QUARVELD.CFG", "dirs/Missing/QUARVELD.CFG"},
      // A trailing separator stays: it names a folder.
      {"DIRS/", "dirs/"},
      // "." and ".." are never looked up; the names after them are.
      {"./QUARVELD.CFG", "./quarveld.cfg"},
      {"DIRS/../QUARVELD.CFG", "dirs/../QUARVELD.CFG"},
      // The PC's accented letters fold as DOS folds them: é finds É and ü
      // finds Ü, and a letter without a capital of its own finds the plain
      // one (î finds I).
      {"CAF\x82/MEN\x81.TXT", "caf\x90/men\x9a.txt"},
      {"caf\x90/men\x9a.txt", "caf\x90/men\x9a.txt"},
      {"D\x8CRS/D\x8CR001", "dirs/dir001"},
      {"", ""},
  };
  TreeInMemory tree = board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos_lookup(c.path, 0, tree), c.found);
  }
}

// What comes before `start` (a root, a drive) is kept as it is and never
// looked up; a path there as written lists no folder.
TEST(DosLookup, TheStartIsKeptAndAPathThereAsWrittenListsNothing) {
  TreeInMemory tree = board();
  EXPECT_EQ(dos_lookup("DIRS/DIR001", 0, tree), "dirs/dir001");
  EXPECT_EQ(dos_lookup("DIRS/DIR001", 5, tree), "DIRS/DIR001") << "DIRS/ is kept as written";
  tree.listings = 0;
  EXPECT_EQ(dos_lookup("dirs/DIR002", 0, tree), "dirs/DIR002");
  EXPECT_EQ(tree.listings, 0);
  EXPECT_EQ(dos_lookup("DIRS/DIR002", 0, tree), "dirs/DIR002");
  EXPECT_EQ(tree.listings, 1) << "only the folder that holds DIRS";
}

TEST(DosMatch, TheFirstInByteOrderOfTheNamesThatFoldAlike) {
  const std::vector<std::string> entries = {"b.txt", "B.TXT", "B.txt", "a.txt", "\x82t\x82"};
  struct Case {
    const char* name;
    const char* match;
  };
  const Case cases[] = {
      {"b.TXT", "B.TXT"}, {"A.TXT", "a.txt"}, {"\x90T\x90", "\x82t\x82"},  // ÉTÉ finds été
      {"c.txt", ""},      {"b.txt.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos_match(entries, c.name), c.match);
  }
}

TEST(DosNames, HoldsEveryNameThatFoldsAsAnEntryDoes) {
  const DosNames names({"dir001", "CAF\x90", "Mixed.Case"});
  struct Case {
    const char* name;
    bool held;
  };
  const Case cases[] = {
      {"DIR001", true},     {"dir001", true},  {"caf\x82", true}, {"CAF\x90", true},
      {"mixed.case", true}, {"DIR002", false}, {"caf", false},    {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names.holds(c.name), c.held);
  }
}

}  // namespace
}  // namespace quarveld
