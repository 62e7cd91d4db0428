// Test support: the pieces that the end-to-end tests build their boards
// from, shared so that the agreement test of the check and the run meets the
// very boards the fault, surroundings and check tests meet.
//
// Listings whose blocks are known, the special files a typo can put where a
// file should be (a pipe, a socket, a link, two links that lead to each
// other), a file that may only grow, a deep folder, and the check tests'
// fine board.
#pragma once

#include <string>
#include <vector>

#include "support/append_only.h"
#include "support/test_board.h"

namespace quarveld::test {

// A listing's bytes and the block that the program copies for each entry.
struct Listing {
  std::string bytes;
  std::vector<std::string> blocks;  // blocks[n - 1]: entry n's lines with CR LF
};

Listing make_listing(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& entries);
// A listing of three entries, whose first is the one every pass copies.
Listing small_listing(const std::string& tag);
// A listing of `count` one-line entries and no header.
Listing listing_with_entries(int count);
// A listing whose entries' lines are 1006 characters long.
Listing lines_of_1006();
// A listing whose first block holds every byte value but CR and Ctrl-Z.
Listing every_byte();
// "DIR007" for 7.
std::string listing_name(int number);

// A pipe, a link to `to`, two links that lead to each other (`relative` and
// `relative`.2), and a listening socket's file, each in place of whatever
// `relative` was.  Fail the test when the system refuses.
void make_fifo(const TestBoard& board, const std::string& relative);
void make_link(const TestBoard& board, const std::string& relative, const std::string& to);
void make_loop(const TestBoard& board, const std::string& relative);
void make_socket(const TestBoard& board, const std::string& relative);

// A disk whose file `name` (holding `bytes`) fails its checksum, as a
// damaged medium leaves it: an ext4 image of the board, the file's inode
// spoiled with debugfs, mounted through a loop device on `folder` of the
// board, and unmounted when the DamagedDisk goes.  Needs root and e2fsprogs;
// refusal() says why not, or "" when it is mounted.
class DamagedDisk {
 public:
  DamagedDisk(const TestBoard& board, const std::string& folder, const std::string& name,
              const std::string& bytes);
  ~DamagedDisk();
  DamagedDisk(const DamagedDisk&) = delete;
  DamagedDisk& operator=(const DamagedDisk&) = delete;
  const std::string& refusal() const { return refusal_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string refusal_;
};

// Makes a folder of `board` whose absolute path is `length` bytes long
// (longer than the board's own) and gives its path relative to the board.
std::string deep_folder(const TestBoard& board, std::size_t length);

// The check tests' board: listings DIR001 to DIR003 in DIRS, two entries
// each, target NEWUPLDS holding a line, two passes that stamp the date.
extern const std::string kTwoEntries;
void write_fine_board(const TestBoard& board);

}  // namespace quarveld::test
