#include "support/boards.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/process.h"

namespace quarveld::test {

namespace fs = std::filesystem;

Listing make_listing(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& entries) {
  Listing listing{dos_lines(header), {}};
  for (const auto& lines : entries) {
    listing.bytes += dos_lines(lines);
    listing.blocks.push_back(dos_lines(lines));
  }
  return listing;
}

Listing small_listing(const std::string& tag) {
  return make_listing({"Heron Point BBS - file area " + tag, ""},
                      {{entry_line("AREA" + tag + ".ZIP", 1000, "03-14-94", "First of area " + tag),
                        continuation_line("area " + tag + " continued")},
                       {entry_line("SECOND.ZIP", 2000, "03-15-94", "Second")},
                       {entry_line("THIRD.ZIP", 3000, "03-16-94", "Third")}});
}

Listing listing_with_entries(int count) {
  Listing listing;
  listing.bytes.reserve(static_cast<std::size_t>(count) * 40);
  for (int i = 1; i <= count; ++i) {
    std::string name = "F";
    name.append(std::to_string(i)).append(".ZIP");
    std::string line = entry_line(name, i, "01-01-95", "");
    line.append("\r\n");
    listing.bytes += line;
    listing.blocks.push_back(line);
  }
  return listing;
}

Listing lines_of_1006() {
  std::string entry = entry_line("FULL.ZIP", 1006, "01-01-95", "");
  entry += std::string(1006 - entry.size(), 'e');
  std::string more = continuation_line("");
  more += std::string(1006 - more.size(), 'c');
  return make_listing({"Limits"}, {{entry, more, more},
                                   {entry_line("B.ZIP", 1, "01-01-95", "b")},
                                   {entry_line("C.ZIP", 1, "01-01-95", "c")}});
}

Listing every_byte() {
  std::string low;
  std::string high;
  for (int b = 0; b < 128; ++b) {
    if (b != 0x0D && b != 0x1A) low.push_back(static_cast<char>(b));
  }
  for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
  std::string entry = entry_line("BYTES.ZIP", 254, "01-01-95", std::string("\0NUL\x80\xff", 6));
  return make_listing({"Every byte"}, {{entry, continuation_line(low), continuation_line(high),
                                        std::string(3, '\0'), low, high},
                                       {entry_line("B.ZIP", 1, "01-01-95", "b")},
                                       {entry_line("C.ZIP", 1, "01-01-95", "c")}});
}

std::string listing_name(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "DIR%03d", number);
  return name;
}

void make_fifo(const TestBoard& board, const std::string& relative) {
  fs::remove(board.at(relative));
  ASSERT_EQ(::mkfifo(board.at(relative).c_str(), 0644), 0) << std::strerror(errno);
}

void make_link(const TestBoard& board, const std::string& relative, const std::string& to) {
  fs::remove(board.at(relative));
  fs::create_symlink(to, board.at(relative));
}

void make_loop(const TestBoard& board, const std::string& relative) {
  make_link(board, relative, fs::path(relative).filename().string() + ".2");
  make_link(board, relative + ".2", fs::path(relative).filename().string());
}

void make_socket(const TestBoard& board, const std::string& relative) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = board.at(relative);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);  // the socket file stays
}

DamagedDisk::DamagedDisk(const TestBoard& board, const std::string& folder, const std::string& name,
                         const std::string& bytes)
    : folder_(board.at(folder)) {
  if (::geteuid() != 0) {
    refusal_ = "mounting a loop device needs root";
    return;
  }
  for (const char* tool : {"mkfs.ext4", "debugfs"}) {
    if (!program_available(tool)) {
      refusal_ = std::string(tool) + " (e2fsprogs) is not installed";
      return;
    }
  }
  board.write("SEED/" + name, bytes);
  board.make_folder(folder);
  std::string image = shell_quote(board.at("loop.img"));
  ProcessResult made =
      run_bash("truncate -s 4M " + image + " && mkfs.ext4 -q -F -b 1024 -d " +
               shell_quote(board.at("SEED")) + " " + image + " && debugfs -w -R 'sif /" + name +
               " checksum 0xdead' " + image + " 2>&1");
  if (!made.exited || made.status != 0) {
    refusal_ = "making the disk failed: " + made.output;
    return;
  }
  ProcessResult mounted = run_bash("mount -o loop " + image + " " + shell_quote(folder_));
  if (!mounted.exited || mounted.status != 0) {
    refusal_ = "mounting a loop device was refused: " + mounted.errors;
    return;
  }
  mounted_ = true;
}

DamagedDisk::~DamagedDisk() {
  if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
}

std::string deep_folder(const TestBoard& board, std::size_t length) {
  std::string relative;
  std::size_t at = board.path().size();
  while (at < length) {
    std::size_t left = length - at - 1;
    // Names of up to 200 bytes; none left of length 0 for the last.
    std::size_t name_length = left == 201 ? 100 : std::min<std::size_t>(200, left);
    if (!relative.empty()) relative.push_back('/');
    relative.append(name_length, 'D');
    at += 1 + name_length;
  }
  board.make_folder(relative);
  return relative;
}

const std::string kTwoEntries =
    dos_lines({"Heron Point BBS   File Area #1", entry_line("ONE.ZIP", 10, "01-02-94", "One"),
               continuation_line("more of one"), entry_line("TWO.ZIP", 20, "01-02-94", "Two")});

void write_fine_board(const TestBoard& board) {
  board.write_config(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}));
  for (const char* name : {"DIRS/DIR001", "DIRS/DIR002", "DIRS/DIR003"}) {
    board.write(name, kTwoEntries);
  }
  board.write("NEWUPLDS", dos_lines({"old text"}));
}

}  // namespace quarveld::test
