// Text files on a real disk: line ends, Ctrl-Z, long lines at the read
// buffer's edge, file numbers, the four opens, the append position and the
// error numbers that the disk's failures become.
#include "services/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/fault_disk.h"
#include "support/test_board.h"
#include "support/text_writes.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::FaultDisk;
using test::TestBoard;

using test::error_of;

// A board with its disk, and text files on it.
struct Rig {
  explicit Rig(std::size_t read_buffer_size = LineReader::kDefaultBufferSize)
      : files(*disk, read_buffer_size) {}
  TestBoard board;
  test::CurrentDirectory here{board};
  std::unique_ptr<FileSystem> disk = make_system_file_system();
  TextFiles files;
};

// Reads file f to its end, checking at_end before every line and after the
// last, and that a further read raises 62.
std::vector<std::string> read_all(TextFiles& files, Whole f) {
  std::vector<std::string> lines;
  int error = error_of([&] {
    while (!files.at_end(f)) lines.push_back(files.read_line(f).str());
  });
  EXPECT_EQ(error, 0) << "raised after " << lines.size() << " lines";
  EXPECT_TRUE(files.at_end(f));
  EXPECT_EQ(error_of([&] { files.read_line(f); }), 62);
  EXPECT_TRUE(files.at_end(f));
  return lines;
}

using Lines = std::vector<std::string>;

// A line of `length` characters that tells itself from its neighbours.
std::string line_of(std::size_t number, std::size_t length) {
  std::string line;
  for (std::size_t i = 0; i < length; ++i)
    line.push_back(static_cast<char>('!' + (number + i) % 90));
  return line;
}

const std::size_t kBufferSizes[] = {LineReader::kDefaultBufferSize, 1008, 1500};

TEST(TextFiles, LineEndsAndCtrlZ) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"A\r\nB", {"A", "B"}},
      {"A\r\r\nB\r\n", {"A", "", "B"}},
      {"A\nB\r\n", {"A\nB"}},  // an LF alone is part of the line
      // Only the one LF right after a CR belongs to the line end; a second
      // one starts the next line.
      {"A\r\n\nB\r\n", {"A", "\nB"}},
      {"A\r\n\n", {"A", "\n"}},
      {"A\r\nB\r", {"A", "B"}},  // ends in CR alone
      {"A\x1a"
       "B\r\n",
       {"A"}},
      {"", {}},
      {"A\r\x1a"
       "B",
       {"A"}},
      {"A\r\nB\x1a\r\n", {"A", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"\n", {"\n"}},
      {"A\tB\x01\x7f\xff\r\n", {"A\tB\x01\x7f\xff"}},
      {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
  };
  for (std::size_t buffer : kBufferSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "buffer " << buffer << ", bytes \"" << c.bytes << "\"");
      Rig rig(buffer);
      rig.board.write("F", c.bytes);
      rig.files.open_input("F", 1);
      EXPECT_EQ(read_all(rig.files, 1), c.lines);
    }
  }
}

TEST(TextFiles, EmptyFileIsAtEndBeforeAnyRead) {
  Rig rig;
  rig.board.write("F", "");
  rig.files.open_input_shared("F", 1);
  EXPECT_TRUE(rig.files.at_end(1));
  EXPECT_EQ(error_of([&] { rig.files.read_line(1); }), 62);
}

// The bytes on the disk, line ends and Ctrl-Z included, from any offset,
// while the lines go on where they stood.
TEST(TextFiles, ReadBytesGivesTheDisksBytesAndLeavesTheLinesAlone) {
  Rig rig;
  const std::string bytes =
      "A\r\r\nB\x1a"
      "C";
  rig.board.write("F", bytes);
  rig.files.open_input("F", 1);
  EXPECT_EQ(rig.files.read_line(1).str(), "A");
  char buffer[16];
  EXPECT_EQ(std::string(buffer, rig.files.read_bytes(1, 0, buffer, sizeof buffer)), bytes);
  EXPECT_EQ(std::string(buffer, rig.files.read_bytes(1, 3, buffer, 3)), "\nB\x1a");
  EXPECT_EQ(rig.files.read_bytes(1, bytes.size(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(read_all(rig.files, 1), (Lines{"", "B"}));
  EXPECT_EQ(error_of([&] { rig.files.read_bytes(2, 0, buffer, 1); }), 52);
  test::open_append(rig.files, "G", 2);
  EXPECT_EQ(error_of([&] { rig.files.read_bytes(2, 0, buffer, 1); }), 54);
}

// A Ctrl-Z that is the first byte the reader takes in, at the start of the
// file or at the start of a later read, ends the text just as one in the
// middle of a read does: at_end is true in front of it.
TEST(TextFiles, CtrlZAsTheFirstByteOfAReadMakesAtEndTrue) {
  for (const char* bytes : {"\x1a",
                            "\x1a"
                            "A\r\n"}) {
    SCOPED_TRACE(::testing::Message() << std::string(bytes).size() << " bytes");
    Rig rig;
    rig.board.write("F", bytes);
    rig.files.open_input("F", 1);
    EXPECT_TRUE(rig.files.at_end(1));
    EXPECT_EQ(read_all(rig.files, 1), Lines{});
  }
  // Lines that fill the first read exactly, then the Ctrl-Z.
  for (std::size_t buffer : kBufferSizes) {
    SCOPED_TRACE(::testing::Message() << "buffer " << buffer);
    Lines lines;
    std::size_t size = 0;
    while (buffer - size >= 102 + 2) {
      lines.push_back(line_of(lines.size(), 100));
      size += 102;
    }
    lines.push_back(line_of(lines.size(), buffer - size - 2));
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    Rig rig(buffer);
    rig.board.write("F", bytes + "\x1a" + "never read\r\n");
    rig.files.open_input_shared("F", 1);
    EXPECT_EQ(read_all(rig.files, 1), lines);
  }
}

TEST(TextFiles, LineOf1006CharactersIsWholeAnd1007Raises15) {
  const std::string longest(1006, 'x');
  const std::string too_long(1007, 'y');
  struct Case {
    std::string bytes;
    Lines lines;  // the lines read before the failure, or all of them
    int error;    // raised by the read after those lines
  };
  const Case cases[] = {
      {longest + "\r\nB\r\n", {longest, "B"}, 0},
      {longest, {longest}, 0},
      {longest + "\x1a", {longest}, 0},
      {longest + "\r", {longest}, 0},
      {"A\r\n" + too_long + "\r\nB\r\n", {"A"}, 15},
      {too_long, {}, 15},
      {too_long + "\x1a", {}, 15},
  };
  for (std::size_t buffer : kBufferSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "buffer " << buffer << ", " << c.bytes.size() << " bytes, error " << c.error);
      Rig rig(buffer);
      rig.board.write("F", c.bytes);
      rig.files.open_input("F", 1);
      if (c.error == 0) {
        EXPECT_EQ(read_all(rig.files, 1), c.lines);
        continue;
      }
      for (const std::string& line : c.lines) EXPECT_EQ(rig.files.read_line(1).str(), line);
      EXPECT_EQ(error_of([&] { rig.files.read_line(1); }), c.error);
    }
  }
}

TEST(TextFiles, LongLinesAtTheBufferEdge) {
  // With a buffer of 1500 bytes the first fill ends at offset 1500.  A first
  // line of p characters puts the CR of the 1006-character second line at
  // offset p + 1008: p = 490 puts its LF last in the buffer, 491 its CR,
  // 492 makes the line's last character the last byte, 493 crosses over.
  for (std::size_t p : {490, 491, 492, 493}) {
    for (const char* end : {"\r\n", "\r"}) {
      SCOPED_TRACE(::testing::Message()
                   << "first line " << p << ", end " << (end[1] ? "CR LF" : "CR"));
      Rig rig(1500);
      Lines lines = {line_of(1, p), line_of(2, 1006), "tail"};
      std::string bytes;
      for (const std::string& line : lines) bytes += line + end;
      rig.board.write("F", bytes);
      rig.files.open_input("F", 1);
      EXPECT_EQ(read_all(rig.files, 1), lines);
    }
  }
  // With the smallest buffer, lines of 1006 characters fill it exactly, and
  // a 1004-character line after a 1-character one puts its CR last.
  for (const Lines& lines : {Lines{line_of(1, 1006), line_of(2, 1006), line_of(3, 1006)},
                             Lines{"A", line_of(2, 1004), "B", line_of(4, 1006)}}) {
    Rig rig(1008);
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    rig.board.write("F", bytes);
    rig.files.open_input("F", 1);
    EXPECT_EQ(read_all(rig.files, 1), lines);
  }
  // A second LF after a CR LF at the smallest buffer's edge starts the next
  // line: after a 1003-character line the LF of its CR LF is the buffer's
  // last byte, after a 1004-character one its CR is.
  for (std::size_t length : {1003, 1004}) {
    SCOPED_TRACE(::testing::Message() << "second line " << length);
    Rig rig(1008);
    rig.board.write("F", "A\r\n" + line_of(2, length) + "\r\n\nB\r\n");
    rig.files.open_input("F", 1);
    EXPECT_EQ(read_all(rig.files, 1), (Lines{"A", line_of(2, length), "\nB"}));
  }
}

TEST(TextFiles, ManyLinesCrossingTheBufferEdge) {
  // Lengths from 0 to 1006 in a fixed pseudo-random order, so that line ends
  // fall on every kind of place in the buffer.
  Lines lines;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < 300; ++i) {
    state = state * 1103515245u + 12345u;
    std::size_t length = (state >> 8) % 1007;
    if (i % 7 == 0) length = 1006;
    if (i % 11 == 0) length = 0;
    lines.push_back(line_of(i, length));
  }
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + (i % 3 == 0 ? "\r" : "\r\n");
  for (std::size_t buffer : kBufferSizes) {
    SCOPED_TRACE(buffer);
    Rig rig(buffer);
    rig.board.write("F", bytes + "\x1a" + "never read\r\n");
    rig.files.open_input("F", 1);
    EXPECT_EQ(read_all(rig.files, 1), lines);
  }
}

TEST(TextFiles, FreeFileNumberIsTheLowestUnused) {
  Rig rig;
  rig.board.write("F", "A\r\n");
  EXPECT_EQ(rig.files.free_file_number(), Whole(1));
  rig.files.open_input("F", 1);
  rig.files.open_input("F", 2);
  EXPECT_EQ(rig.files.free_file_number(), Whole(3));
  rig.files.close_file(1);
  EXPECT_EQ(rig.files.free_file_number(), Whole(1));  // only 2 is open
  rig.files.open_input("F", 3);
  rig.files.open_input("F", 1);
  rig.files.close_file(2);
  EXPECT_EQ(rig.files.free_file_number(), Whole(2));  // 1 and 3 are open
  // It reserves nothing.
  EXPECT_EQ(rig.files.free_file_number(), Whole(2));
}

TEST(TextFiles, ClosingAFreeNumberDoesNothing) {
  Rig rig;
  rig.board.write("F", "A\r\nB\r\n");
  rig.files.close_file(1);
  rig.files.open_input("F", 1);
  EXPECT_EQ(rig.files.read_line(1).str(), "A");
  rig.files.close_file(2);
  rig.files.close_file(7);
  EXPECT_EQ(rig.files.read_line(1).str(), "B");
  rig.files.close_file(1);
  rig.files.close_file(1);
  EXPECT_EQ(rig.files.free_file_number(), Whole(1));
}

// The run's locks.  The board: a second run's lock_board gets 70 while the
// first holds it.  The target: missing at the start, it is locked by the
// open that creates it; removed and made anew, by the next open; a second
// run that would write it gets 70 before it can cut or write it.  All are
// given up by close_all.
TEST(TextFiles, TheRunsLocksFollowTheBoardAndTheTarget) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("QUARVELD.CFG", "settings\r\n");
  board.make_folder("UPLOADS");
  const Text target("UPLOADS" + std::string(1, make_system_file_system()->separator()) + "NEW");
  auto first_disk = make_system_file_system();
  auto second_disk = make_system_file_system();
  TextFiles first(*first_disk);
  TextFiles second(*second_disk);
  auto second_is_refused = [&] {
    return error_of([&] { second_disk->lock_file(target.view(), LockMode::kExclusive); }) == 70;
  };

  first.open_input("QUARVELD.CFG", 1);
  first.lock_board(1, LockMode::kExclusive);
  first.close_file(1);
  second.open_input("QUARVELD.CFG", 1);
  EXPECT_EQ(error_of([&] { second.lock_board(1, LockMode::kExclusive); }), 70);
  second.close_file(1);

  first.lock_target(target, LockMode::kExclusive);
  test::open_append(first, target, 2);
  test::write_line(first, 2, "FIRST");
  first.close_file(2);
  EXPECT_TRUE(second_is_refused()) << "not locked when it was created";
  EXPECT_EQ(error_of([&] { second.lock_target(target, LockMode::kExclusive); }), 70);
  EXPECT_EQ(error_of([&] { test::open_rewrite(second, target, 2); }), 70);
  EXPECT_EQ(board.read("UPLOADS/NEW"), "FIRST\r\n") << "the refused run cut it";

  std::filesystem::remove(board.at("UPLOADS/NEW"));
  board.write("UPLOADS/NEW", "");
  test::open_append(first, target, 2);
  first.close_file(2);
  EXPECT_TRUE(second_is_refused()) << "not locked when it was made anew";

  first.close_all();
  EXPECT_FALSE(second_is_refused());
  second.open_input("QUARVELD.CFG", 1);
  EXPECT_EQ(error_of([&] { second.lock_board(1, LockMode::kExclusive); }), 0);
}

using Open = void (*)(TextFiles&, const Text&, Whole);
struct NamedOpen {
  const char* name;
  Open open;
  bool writing;
};
const NamedOpen kOpens[] = {
    {"open_input", [](TextFiles& files, const Text& path, Whole f) { files.open_input(path, f); },
     false},
    {"open_input_shared",
     [](TextFiles& files, const Text& path, Whole f) { files.open_input_shared(path, f); }, false},
    {"opened to append", &test::open_append, true},
    {"opened to rewrite", &test::open_rewrite, true},
};
const NamedOpen kWritingOpens[] = {kOpens[2], kOpens[3]};

// The configuration gets the system's default sharing; the listings and the
// target are open to other programs for reading and writing.
TEST(TextFiles, EachOpenAsksTheDiskForItsSharing) {
  const Sharing expected[] = {Sharing::kPlatformDefault, Sharing::kReadWrite, Sharing::kReadWrite,
                              Sharing::kReadWrite};
  for (std::size_t i = 0; i < std::size(kOpens); ++i) {
    SCOPED_TRACE(kOpens[i].name);
    TestBoard board;
    test::CurrentDirectory here{board};
    board.write("F", "A\r\n");
    FaultDisk disk(make_system_file_system());
    TextFiles files(disk);
    // Each open is checked after one that asked for the other sharing.
    disk.open_for_reading(
        "F", expected[i] == Sharing::kReadWrite ? Sharing::kPlatformDefault : Sharing::kReadWrite);
    kOpens[i].open(files, "F", 1);
    EXPECT_EQ(disk.last_sharing(), expected[i]);
  }
}

TEST(TextFiles, BadFileNameRaises64ForEveryOpen) {
  for (const NamedOpen& o : kOpens) {
    for (const char* path : {"", "DIR*.*", "C:\\PCB\\DIR*.*", "A?B", "*", "?"}) {
      SCOPED_TRACE(::testing::Message() << o.name << " \"" << path << "\"");
      Rig rig;
      EXPECT_EQ(error_of([&] { o.open(rig.files, path, 1); }), 64);
      EXPECT_EQ(rig.files.free_file_number(), Whole(1));
      if (*path != '\0') {
        EXPECT_FALSE(rig.board.exists(path));
      }
    }
  }
}

TEST(TextFiles, NumberInUseRaises55AndTouchesNothing) {
  for (const NamedOpen& o : kOpens) {
    SCOPED_TRACE(o.name);
    Rig rig;
    rig.board.write("IN", "first\r\nsecond\r\n");
    rig.board.write("KEEP", "old\r\n");
    rig.files.open_input("IN", 1);
    EXPECT_EQ(error_of([&] { o.open(rig.files, "KEEP", 1); }), 55);
    EXPECT_EQ(rig.board.read("KEEP"), "old\r\n");
    EXPECT_EQ(read_all(rig.files, 1), (Lines{"first", "second"}));
  }
}

TEST(TextFiles, WrongNumberOrModeRaises52Or54) {
  Rig rig;
  rig.board.write("IN", "A\r\n");
  test::open_rewrite(rig.files, "OUT", 1);
  rig.files.open_input("IN", 2);
  test::open_append(rig.files, "APP", 3);
  struct Case {
    const char* name;
    std::function<void()> call;
    int error;
  };
  const Case cases[] = {
      {"read_line of a free number", [&] { rig.files.read_line(4); }, 52},
      {"at_end of a free number", [&] { rig.files.at_end(4); }, 52},
      {"write_line to a free number", [&] { test::write_line(rig.files, 4, "x"); }, 52},
      {"read_line of output", [&] { rig.files.read_line(1); }, 54},
      {"at_end of output", [&] { rig.files.at_end(1); }, 54},
      {"read_line of append", [&] { rig.files.read_line(3); }, 54},
      {"at_end of append", [&] { rig.files.at_end(3); }, 54},
      {"write_line to input", [&] { test::write_line(rig.files, 2, "x"); }, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.call), c.error);
  }
  EXPECT_EQ(rig.board.read("IN"), "A\r\n");
  EXPECT_EQ(rig.board.read("OUT"), "");
}

TEST(TextFiles, AppendPosition) {
  const std::string old_lines = "OLD ONE\r\nOLD TWO\r\n";
  struct Case {
    const char* name;
    std::string before;  // the file's bytes; "-" for no file
    std::string after;   // after appending the lines N1 and N2
  };
  const Case cases[] = {
      {"missing file is created", "-", "N1\r\nN2\r\n"},
      {"empty file", "", "N1\r\nN2\r\n"},
      {"ends in CR LF", "A\r\n", "A\r\nN1\r\nN2\r\n"},
      {"Ctrl-Z at the end is replaced", "A\r\n\x1a", "A\r\nN1\r\nN2\r\n"},
      // The file is cut at the Ctrl-Z: the old text after it does not stay.
      {"Ctrl-Z followed by old text", "A\r\n\x1a" + old_lines + old_lines, "A\r\nN1\r\nN2\r\n"},
      {"first Ctrl-Z of several",
       "A\r\n\x1a"
       "B\x1a"
       "C",
       "A\r\nN1\r\nN2\r\n"},
      {"Ctrl-Z as the only byte", "\x1a", "N1\r\nN2\r\n"},
      {"last line without CR LF gets it first", "A\r\nPART", "A\r\nPART\r\nN1\r\nN2\r\n"},
      {"Ctrl-Z in the first of the last 256 bytes", "A\r\n\x1a" + std::string(255, 'o'),
       "A\r\nN1\r\nN2\r\n"},
      {"Ctrl-Z before the last 256 bytes is not looked for", "A\r\n\x1a" + std::string(256, 'o'),
       "A\r\n\x1a" + std::string(256, 'o') + "\r\nN1\r\nN2\r\n"},
      {"Ctrl-Z far back is not looked for", "A\r\n\x1a" + std::string(5000, 'o') + "\r\n",
       "A\r\n\x1a" + std::string(5000, 'o') + "\r\nN1\r\nN2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.before != "-") rig.board.write("T", c.before);
    test::open_append(rig.files, "T", 1);
    test::write_line(rig.files, 1, "N1");
    test::write_line(rig.files, 1, "N2");
    rig.files.close_file(1);
    EXPECT_EQ(rig.board.read("T"), c.after);
  }
}

TEST(TextFiles, AppendingThroughASubfolderCreatesTheFileThere) {
  Rig rig;
  rig.board.make_folder("PCB");
  test::open_append(rig.files, "PCB\\NEWUPLDS", 1);
  test::write_line(rig.files, 1, "X");
  rig.files.close_file(1);
  EXPECT_EQ(rig.board.read("PCB/NEWUPLDS"), "X\r\n");
}

TEST(TextFiles, OutputOpenEmptiesTheFile) {
  Rig rig;
  rig.board.write("T", "OLD\r\nSTUFF\r\n\x1a");
  test::open_rewrite(rig.files, "T", 1);
  EXPECT_EQ(rig.board.read("T"), "");
  test::write_line(rig.files, 1, "NEW");
  EXPECT_EQ(rig.board.read("T"), "NEW\r\n");  // written at once, before closing
  rig.files.close_file(1);
  test::open_rewrite(rig.files, "MISSING", 1);
  rig.files.close_file(1);
  EXPECT_EQ(rig.board.read("MISSING"), "");
}

TEST(TextFiles, WriteLinePassesBytesUnchangedAndEndsWithCrLf) {
  Rig rig;
  test::open_rewrite(rig.files, "T", 1);
  test::write_line(rig.files, 1, "");
  test::write_line(rig.files, 1, std::string("A\0\x1a\xff\t\n", 6));
  test::write_line(rig.files, 1, "");
  EXPECT_EQ(rig.board.read("T"), std::string("\r\nA\0\x1a\xff\t\n\r\n\r\n", 12));
}

TEST(TextFiles, MissingFileRaises53AndMissingFolder76) {
  struct Case {
    const char* path;
    int reading;  // for the two input opens
    int writing;  // for append and output
  };
  const Case cases[] = {
      {"NOFILE", 53, 0},   {"NODIR\\F", 76, 76}, {"NODIR/F", 76, 76}, {"NODIR\\DEEPER\\F", 76, 76},
      {"FILE\\F", 76, 76},  // a file named as a folder
  };
  for (const Case& c : cases) {
    for (const NamedOpen& o : kOpens) {
      SCOPED_TRACE(::testing::Message() << o.name << " " << c.path);
      Rig rig;
      rig.board.write("FILE", "A\r\n");
      bool writing = o.writing;
      EXPECT_EQ(error_of([&] { o.open(rig.files, c.path, 1); }), writing ? c.writing : c.reading);
      if (writing && c.writing == 0) {
        rig.files.close_file(1);
      }
      EXPECT_EQ(rig.files.free_file_number(), Whole(1));
    }
  }
}

TEST(TextFiles, ReadOnlyFileRaises75ForWritingEvenForTheSuperuser) {
  for (const NamedOpen& o : kWritingOpens) {
    SCOPED_TRACE(o.name);
    Rig rig;
    rig.board.write("RO", "KEEP\r\n");
    std::filesystem::permissions(rig.board.at("RO"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
    EXPECT_EQ(error_of([&] { o.open(rig.files, "RO", 1); }), 75);
    EXPECT_EQ(rig.files.free_file_number(), Whole(1));
    EXPECT_EQ(rig.board.read("RO"), "KEEP\r\n");
    // Reading it is allowed.
    rig.files.open_input("RO", 1);
    EXPECT_EQ(rig.files.read_line(1).str(), "KEEP");
  }
}

TEST(TextFiles, FolderOpenedAsAFileRaises75) {
  for (const NamedOpen& o : kOpens) {
    for (const char* path : {"SUB", "SUB\\", "."}) {
      SCOPED_TRACE(::testing::Message() << o.name << " " << path);
      Rig rig;
      rig.board.make_folder("SUB");
      EXPECT_EQ(error_of([&] { o.open(rig.files, path, 1); }), 75);
      EXPECT_EQ(rig.files.free_file_number(), Whole(1));
    }
  }
}

// A line goes to the disk as one write, its text and CR LF together, so
// that another program's append cannot come between them.  When the disk
// takes only part of it, 61 is raised and what it took stays: taking a
// block back is for the caller to do.
TEST(TextFiles, ShortWriteRaises61AndKeepsWhatWasTaken) {
  struct Case {
    const char* name;
    std::uint64_t room;              // bytes the disk still takes
    std::vector<std::string> lines;  // written in turn; only the last falls short
    std::string file;                // what the file then holds
  };
  const Case cases[] = {
      {"text cut short", 3, {"HELLO"}, "HEL"},
      {"nothing taken", 0, {"HELLO"}, ""},
      {"CR without its LF", 6, {"HELLO"}, "HELLO\r"},
      {"empty line, CR without its LF", 1, {""}, "\r"},
      {"a line that fits, then one cut short", 4 + 4, {"AB", "CDE"}, "AB\r\nCDE\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    test::CurrentDirectory here{board};
    FaultDisk disk(make_system_file_system());
    TextFiles files(disk);
    test::open_append(files, "T", 1);
    disk.limit_space(c.room);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(error_of([&] { test::write_line(files, 1, c.lines[i]); }),
                i + 1 < c.lines.size() ? 0 : 61);
      EXPECT_EQ(disk.writes(), static_cast<int>(i + 1)) << "each line is one write";
    }
    EXPECT_EQ(disk.first_short_write(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(board.read("T"), c.file);
  }
}

// Another program appends to the target while it is opened and written:
// none of its bytes is ever cut away (only a Ctrl-Z and what follows it
// are), and the block still goes out whole.
TEST(TextFiles, AppendingNeverCutsAnotherProgramsLines) {
  const std::vector<Text> block = {Text("ENTRY.ZIP  1  01-02-93  first"), Text("| more")};
  for (const char* before : {"OLD\r\n", "", "OLD\r\n\x1A"}) {
    SCOPED_TRACE(test::visible(before));
    TestBoard board;
    test::CurrentDirectory here{board};
    board.write("T", before);
    FaultDisk disk(make_system_file_system());
    TextFiles files(disk);
    disk.append_at_each_size_look("OTHER\r\n");
    test::open_append(files, "T", 1);
    files.write_lines(1, block);
    files.close_file(1);
    std::string file = board.read("T");
    int others = 0;
    for (std::size_t at = file.find("OTHER\r\n"); at != std::string::npos;
         at = file.find("OTHER\r\n", at + 1)) {
      ++others;
    }
    // A Ctrl-Z cuts the file where it stood, and the lines appended behind it.
    int cut = std::string_view(before).ends_with("\x1A") ? 1 : 0;
    EXPECT_EQ(others, disk.foreign_appends() - cut) << test::visible(file);
    EXPECT_NE(file.find("ENTRY.ZIP  1  01-02-93  first\r\n| more\r\n"), std::string::npos)
        << test::visible(file);
    EXPECT_EQ(file.find('\x1A'), std::string::npos);
  }
}

// write_lines hands the whole block to the disk as one write, so that
// another program appending to the target cannot land inside it; on a short
// write it raises 61 and leaves what was taken.  A last
// line without its line end gets it in that same write, so the block starts
// on a line of its own.
TEST(TextFiles, WriteLinesHandsTheBlockOverInOneWrite) {
  const std::vector<Text> block = {Text("ENTRY.ZIP  1  01-02-93  first"), Text(""),
                                   Text("                               | last")};
  std::string bytes;
  for (const Text& line : block) bytes += line.str() + "\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::optional<std::uint64_t> room;  // nothing: no limit
    int error;
    std::string file;
  };
  const Case cases[] = {
      {"the disk takes it all", "OLD\r\n", std::nullopt, 0, "OLD\r\n" + bytes},
      {"the disk is full inside the last line", "OLD\r\n", 40, 61, "OLD\r\n" + bytes.substr(0, 40)},
      {"an empty file", "", std::nullopt, 0, bytes},
      {"a last line without line end", "OLD\r\nNO END", std::nullopt, 0,
       "OLD\r\nNO END\r\n" + bytes},
      {"a last line ended by a lone CR", "OLD\r", std::nullopt, 0, "OLD\r\n" + bytes},
      {"a last line ended by a lone LF", "OLD\n", std::nullopt, 0, "OLD\n\r\n" + bytes},
      {"a line end and the block share the short write", "NO END", 4, 61,
       "NO END\r\n" + bytes.substr(0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    test::CurrentDirectory here{board};
    board.write("T", c.before);
    FaultDisk disk(make_system_file_system());
    TextFiles files(disk);
    test::open_append(files, "T", 1);
    if (c.room) disk.limit_space(*c.room);
    EXPECT_EQ(error_of([&] { files.write_lines(1, block); }), c.error);
    EXPECT_EQ(disk.writes(), 1);
    EXPECT_EQ(board.read("T"), c.file);
  }
  // No lines: nothing goes to the disk.
  TestBoard board;
  test::CurrentDirectory here{board};
  FaultDisk disk(make_system_file_system());
  TextFiles files(disk);
  test::open_rewrite(files, "T", 1);
  files.write_lines(1, {});
  EXPECT_EQ(disk.writes(), 0);
  EXPECT_EQ(board.read("T"), "");
}

// After a short write the block's part that reached the disk is taken back,
// but only while no other program has written to the target since the block
// began: when the BBS appended a line meanwhile, cutting back to the block's
// start would take the BBS's line too, so the file is left as it stands.
TEST(TextFiles, TakeBackAfterAShortWriteLeavesAnotherWritersLine) {
  const std::string old_lines = "OLD ONE\r\nOLD TWO\r\n";
  const std::string foreign = "UPLOAD.ZIP   1234  02-01-95  appended by the BBS\r\n";
  const std::vector<Text> block = {Text("ENTRY.ZIP  1  01-02-93  first"),
                                   Text("                               | last")};
  std::string bytes;
  for (const Text& line : block) bytes += line.str() + "\r\n";
  struct Case {
    const char* name;
    bool other_writer;   // another program appends a line after the block began
    std::uint64_t room;  // bytes the disk still takes
    std::string file;    // what the target holds after the take-back
  };
  const Case cases[] = {
      {"alone, part of the block taken: cut back", false, 10, old_lines},
      {"alone, nothing taken", false, 0, old_lines},
      {"another writer, nothing taken", true, 0, old_lines + foreign},
      {"another writer, part of the block taken", true, 10,
       old_lines + foreign + bytes.substr(0, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    test::CurrentDirectory here{board};
    board.write("T", old_lines);
    FaultDisk disk(make_system_file_system());
    TextFiles files(disk);
    test::open_append(files, "T", 1);
    TextFiles::WriteMark block_start = files.mark(1);
    if (c.other_writer) {
      std::ofstream bbs(board.at("T"), std::ios::binary | std::ios::app);
      bbs << foreign;
      ASSERT_TRUE(bbs.flush()) << "the other writer's append failed";
    }
    disk.limit_space(c.room);
    EXPECT_EQ(error_of([&] { files.write_lines(1, block); }), 61);
    EXPECT_EQ(error_of([&] { files.take_back(1, block_start); }), 0);
    files.close_file(1);
    EXPECT_EQ(board.read("T"), c.file);
  }
}

}  // namespace
}  // namespace quarveld
