#include "support/test_board.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "driver/run.h"

namespace quarveld::test {

namespace fs = std::filesystem;

TestBoard::TestBoard() {
  // A name nobody else holds: create_directory makes it only when it is new.
  static std::mt19937_64 names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "quarveld-test-%08x", static_cast<unsigned>(names()));
    fs::path folder = fs::temp_directory_path() / name;
    if (fs::create_directory(folder)) {
      path_ = fs::canonical(folder).string();
      return;
    }
  }
  throw std::runtime_error("no fresh test folder could be made");
}

TestBoard::~TestBoard() {
  std::error_code ignored;
  // Give back write permission that a test took away, then remove it all.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string& folder) : before_(fs::current_path()) {
  fs::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  fs::current_path(before_, ignored);
}

void TestBoard::write(std::string_view relative, std::string_view bytes) const {
  fs::path p = at(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TestBoard::read(std::string_view relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + at(relative));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TestBoard::exists(std::string_view relative) const {
  return fs::exists(at(relative));
}

void TestBoard::make_folder(std::string_view relative) const {
  fs::create_directories(at(relative));
}

void TestBoard::write_config(const std::vector<std::string>& lines) const {
  write("QUARVELD.CFG", dos_lines(lines));
}

std::vector<std::string> config_lines(const ConfigFile& config) {
  std::vector<std::string> lines;
  for (int excluded : config.excluded) lines.push_back(std::to_string(excluded));
  lines.push_back(config.target);
  lines.push_back(std::to_string(config.always_append));
  lines.push_back(std::to_string(config.highest));
  lines.push_back(std::to_string(config.passes));
  lines.push_back(std::to_string(config.stamp));
  lines.push_back(config.folder);
  return lines;
}

std::string dos_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string entry_line(std::string_view name, long size, std::string_view date,
                       std::string_view description) {
  char head[40];
  std::snprintf(head, sizeof head, "%-12.12s%10ld %-8.8s  ", std::string(name).c_str(), size,
                std::string(date).c_str());
  return std::string(head) + std::string(description);
}

std::string continuation_line(std::string_view text) {
  return std::string(31, ' ') + "| " + std::string(text);
}

std::string shown(std::string_view text) {
  static const char separator = make_system_file_system()->separator();
  std::string path(text);
  std::replace(path.begin(), path.end(), '/', separator);
  return path;
}

std::string full_row(std::string_view text) {
  std::string row(text);
  row.resize(Screen::kColumns, ' ');
  return row;
}

InProcessRun::InProcessRun(const TestBoard& board, CalendarDate today, double seconds)
    : folder_(board.path()), disk_(make_system_file_system()), clock_(today, seconds) {}

FaultDisk& InProcessRun::use_fault_disk() {
  auto disk = std::make_unique<FaultDisk>(std::move(disk_));
  FaultDisk& faults = *disk;
  disk_ = std::move(disk);
  return faults;
}

int InProcessRun::run() {
  CurrentDirectory here(folder_);
  services_ = std::make_unique<Services>(Platform{*disk_, clock_, display_, break_key_});
  return run_quarveld(*services_, &early_error_);
}

}  // namespace quarveld::test
