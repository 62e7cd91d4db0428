// What every system's disk must do, whatever the system: the same cases
// run against the POSIX disk and the Windows one.  Each system's own rules
// (its separators, devices, share modes, character set) are tested in its
// own file beside this one.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "support/cases.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::error_of;
using test::TestBoard;

constexpr Sharing kSharings[] = {Sharing::kPlatformDefault, Sharing::kReadWrite};

struct Rig {
  TestBoard board;
  test::CurrentDirectory here{board};
  std::unique_ptr<FileSystem> disk = make_system_file_system();

  std::string read_all(File& file) {
    std::string bytes;
    char buffer[64];
    while (std::size_t n = file.read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
  }
  // Appends as another program does, beside the run's own handle.
  void append_elsewhere(const std::string& relative, const std::string& bytes) {
    std::ofstream out(board.at(relative), std::ios::binary | std::ios::app);
    out << bytes;
  }
};

// The last byte, as a block's line end is judged by: the byte at the end
// given, unless that end is in the middle of a line and the file has grown
// since (another program appended a line), when the end as it now stands
// is the one looked at.
TEST(FileSystemContract, LastByteLooksOnceMoreOnlyAtAnEndMidLine) {
  const struct {
    const char* name;
    std::string bytes;
    std::uint64_t end;  // the length as looked up before
    int last;
  } cases[] = {
      {"empty", "", 0, -1},
      {"ends with LF", "A\r\n", 3, '\n'},
      {"ends with CR", "A\r", 2, '\r'},
      {"ends with a bare LF", "A\r\nB\n", 5, File::kBareLf},
      {"is a bare LF", "\n", 1, File::kBareLf},
      {"ends mid-line", "A\r\nNO END", 9, 'D'},
      {"high byte", "\xC4", 1, 0xC4},
      {"an LF at the end given is believed", "AB\r\nNO END", 4, '\n'},
      {"mid-line, grown since", "AB\r\nCD\r\n", 5, '\n'},
      {"mid-line, grown since without a line end", "AB\r\nCD", 5, 'D'},
  };
  Rig rig;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.board.write("T", c.bytes);
    auto file = rig.disk->open_for_writing("T", Sharing::kReadWrite);
    EXPECT_EQ(file->last_byte(c.end), c.last);
  }
}

// Closing hands over what the disk answers; a closed file closes nothing
// more when it goes.
TEST(FileSystemContract, CloseKeepsWhatWasWritten) {
  Rig rig;
  auto file = rig.disk->open_for_writing("T", Sharing::kReadWrite);
  ASSERT_EQ(file->append("A\r\n", 3), 3u);
  EXPECT_EQ(error_of([&] { file->close(); }), 0);
  file.reset();
  EXPECT_EQ(rig.board.read("T"), "A\r\n");
}

TEST(FileSystemContract, MissingFileIs53AndMissingFolder76) {
  for (Sharing sharing : kSharings) {
    Rig rig;
    rig.board.write("FILE", "x");
    EXPECT_EQ(error_of([&] { rig.disk->open_for_reading("NOFILE", sharing); }), 53);
    EXPECT_EQ(error_of([&] { rig.disk->open_for_reading("NODIR/F", sharing); }), 76);
    EXPECT_EQ(error_of([&] { rig.disk->open_for_writing("NODIR/F", sharing); }), 76);
    EXPECT_FALSE(rig.board.exists("NODIR"));
  }
}

TEST(FileSystemContract, FolderOpenedAsAFileIs75) {
  for (Sharing sharing : kSharings) {
    Rig rig;
    rig.board.make_folder("SUB");
    EXPECT_EQ(error_of([&] { rig.disk->open_for_reading("SUB", sharing); }), 75);
    EXPECT_EQ(error_of([&] { rig.disk->open_for_writing("SUB", sharing); }), 75);
  }
}

TEST(FileSystemContract, ReadOnlyFileIs75ForWritingAndCanBeRead) {
  Rig rig;
  rig.board.write("RO", "KEEP");
  namespace fs = std::filesystem;
  fs::permissions(rig.board.at("RO"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(error_of([&] { rig.disk->open_for_writing("RO", Sharing::kReadWrite); }), 75);
  EXPECT_EQ(rig.board.read("RO"), "KEEP");
  auto file = rig.disk->open_for_reading("RO", Sharing::kPlatformDefault);
  EXPECT_EQ(rig.read_all(*file), "KEEP");
}

TEST(FileSystemContract, WritingCreatesAMissingFileEmpty) {
  Rig rig;
  auto file = rig.disk->open_for_writing("NEW", Sharing::kReadWrite);
  EXPECT_TRUE(rig.board.exists("NEW"));
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(rig.board.read("NEW"), "");
}

TEST(FileSystemContract, AppendGoesToTheEndAsTheFileStands) {
  Rig rig;
  rig.board.write("T", "AB");
  auto file = rig.disk->open_for_writing("T", Sharing::kReadWrite);
  EXPECT_EQ(file->append("CD", 2), 2u);
  // Another program appends while the run holds the file open.
  rig.append_elsewhere("T", "ef");
  EXPECT_EQ(file->append("GH", 2), 2u);
  EXPECT_EQ(file->size(), 8u);
  file.reset();
  EXPECT_EQ(rig.board.read("T"), "ABCDefGH");
}

TEST(FileSystemContract, ReadAtLeavesTheReadPositionAlone) {
  Rig rig;
  rig.board.write("R", "0123456789");
  auto file = rig.disk->open_for_reading("R", Sharing::kReadWrite);
  char buffer[16];
  ASSERT_EQ(file->read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "012");
  ASSERT_EQ(file->read_at(7, buffer, 16), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file->read_at(10, buffer, 16), 0u);
  ASSERT_EQ(file->read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "345");
  EXPECT_EQ(file->size(), 10u);
}

TEST(FileSystemContract, TruncateCutsAndLaterAppendsFollowTheCut) {
  Rig rig;
  rig.board.write("T", "KEEPgone");
  auto file = rig.disk->open_for_writing("T", Sharing::kReadWrite);
  file->truncate(4);
  EXPECT_EQ(file->size(), 4u);
  EXPECT_EQ(file->append("NEW", 3), 3u);
  file->truncate(0);
  EXPECT_EQ(file->append("X", 1), 1u);
  file.reset();
  EXPECT_EQ(rig.board.read("T"), "X");
}

TEST(FileSystemContract, ReadingSeesAnotherWritersBytes) {
  Rig rig;
  rig.board.write("L", "one");
  auto file = rig.disk->open_for_reading("L", Sharing::kReadWrite);
  rig.append_elsewhere("L", "two");
  EXPECT_EQ(rig.read_all(*file), "onetwo");
}

TEST(FileSystemContract, TheRootFolderIsTheCurrentDirectory) {
  Rig rig;
  EXPECT_EQ(rig.disk->current_directory(), rig.board.path());
  EXPECT_TRUE(rig.disk->is_separator(rig.disk->separator()));
  rig.board.write("SUB/F", "in the folder");
  std::string path = std::string("SUB") + rig.disk->separator() + "F";
  auto file = rig.disk->open_for_reading(path, Sharing::kReadWrite);
  EXPECT_EQ(rig.read_all(*file), "in the folder");
}

// Two paths that a run would open as the same file are told apart from two
// files only by examine()'s id: another spelling of the name (case, a "."
// folder), a second link to the file.  Nothing there has no id.
TEST(FileSystemContract, ExamineTellsWhichFileAPathNames) {
  Rig rig;
  rig.board.write("SUB/LIST", "one");
  rig.board.write("SUB/OTHER", "one");
  std::string sep(1, rig.disk->separator());
  std::filesystem::create_hard_link(rig.board.at("SUB/LIST"), rig.board.at("LINKED"));
  std::optional<PathFacts::FileId> id = rig.disk->examine("SUB" + sep + "LIST").id;
  ASSERT_TRUE(id.has_value());
  for (std::string same :
       {"SUB" + sep + "list", "." + sep + "SUB" + sep + "LIST", std::string("LINKED")}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(rig.disk->examine(same).id, id);
  }
  std::optional<PathFacts::FileId> other = rig.disk->examine("SUB" + sep + "OTHER").id;
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other, id);
  EXPECT_FALSE(rig.disk->examine("SUB" + sep + "NONE").id.has_value());
  EXPECT_FALSE(rig.disk->examine("NODIR" + sep + "LIST").id.has_value());
}

}  // namespace
}  // namespace quarveld
