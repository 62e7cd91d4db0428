// quarveld_bench: how fast the listings are read.
//
//   quarveld_bench [--listings=DIR] [--sweep=NAME] [--smoke] [Google Benchmark flags]
//   quarveld_bench --sweeps
//
// Every pass reads its listing twice, line by line: once to count the entry
// lines, once to walk to the chosen entry.  These benchmarks time that
// reading over generated listings of 10, 1,000 and 32,767 entries in the
// three mixes of gen_listing (short, mixed, long), and set it beside what the
// machine does with the same bytes when it only reads them or only counts
// their line ends:
//
//   read_only/N/MIX        read() the file in 64 KiB pieces, nothing else:
//                          what the disk cache and the system call cost
//   newline_count/N/MIX    the same, counting LF bytes with memchr: what
//                          `wc -l` does, done in this process
//   line_reader/N/MIX      LineReader over the real file, every line
//   line_reader_mem/N/MIX  LineReader over the bytes in memory: the reader's
//                          own cost, without the system's
//   count_entries/N/MIX    the first reading of a pass through the text-file
//                          services, as the program makes it: TextFiles
//                          opens the listing, count_entries filters it with
//                          the dash sweep; the count is checked against N
//   load_description/N/MIX the listing's part of a pass as the program does
//                          it: load_description itself, both readings, its
//                          console lines on a screen that shows nothing, the
//                          entry drawn by a generator seeded once; bytes are
//                          those the disk actually handed over, and the
//                          listing must have been counted to N
//
// Each reports bytes per second (the listing's size per iteration, or the
// bytes read for load_description) and lines per second (passes per second
// for load_description).  The listings are written by gen_listing (seed 1, as
// make_board.sh uses) into DIR when --listings is given, and kept there, so
// that other tools can be run over the very same bytes; otherwise into a
// temporary folder that is removed at the end.  Each file there is named
// N-MIX, for instance 32767-mixed.
//
// --sweeps prints the sweeps this processor runs and the one readings use.
// --sweep=NAME reads with that sweep (portable, sse2 or avx2) instead of the
// widest one the processor runs, to set the sweeps side by side.
//
// --smoke runs every benchmark once and exits non-zero when a count came out
// wrong, so a build can check that the benchmarks still work without timing
// anything.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/description_block.h"
#include "base/run_error.h"
#include "base/whole.h"
#include "listing/listing_format.h"
#include "listing/load_description.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "services/line_ends.h"
#include "services/line_reader.h"
#include "services/run_state.h"
#include "services/services.h"
#include "services/text_files.h"
#include "support/doubles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quarveld::File;
using quarveld::LineReader;
using quarveld::TextFiles;
using quarveld::Whole;
using quarveld::test::MemoryFile;

constexpr std::size_t kReadPiece = 64 * 1024;

struct Listing {
  int entries;
  std::string mix;
  std::string name;  // file name in the listings folder, also the benchmark's suffix
  std::string bytes;
  std::uint64_t lines = 0;  // lines as the reader sees them (CR LF ends)
};

bool g_failed = false;

void fail(benchmark::State& state, const std::string& why) {
  g_failed = true;
  state.SkipWithError(why.c_str());
}

// Runs gen_listing with its standard output going to `path`.
bool generate(const fs::path& path, int entries, const std::string& mix) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  std::string entries_text = std::to_string(entries);
  std::string gen = QUARVELD_GEN_LISTING;
  std::vector<char*> argv = {gen.data(),
                             const_cast<char*>("--entries"),
                             entries_text.data(),
                             const_cast<char*>("--seed"),
                             const_cast<char*>("1"),
                             const_cast<char*>("--mix"),
                             const_cast<char*>(mix.c_str()),
                             nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, gen.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fd);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A disk that counts the bytes its files hand over to reads.
class CountingDisk : public quarveld::FileSystem {
 public:
  explicit CountingDisk(quarveld::FileSystem& disk) : disk_(disk) {}
  std::uint64_t bytes_read = 0;

  char separator() const override { return disk_.separator(); }
  bool is_separator(char c) const override { return disk_.is_separator(c); }
  std::string current_directory() override { return disk_.current_directory(); }
  std::unique_ptr<File> open_for_reading(std::string_view path,
                                         quarveld::Sharing sharing) override {
    return std::make_unique<CountingFile>(disk_.open_for_reading(path, sharing), bytes_read);
  }
  std::unique_ptr<File> open_for_writing(std::string_view path,
                                         quarveld::Sharing sharing) override {
    return disk_.open_for_writing(path, sharing);
  }
  quarveld::PathFacts examine(std::string_view path) override { return disk_.examine(path); }
  std::string found_path(std::string_view path) override { return disk_.found_path(path); }
  std::unique_ptr<quarveld::FolderIndex> index_folder(std::string_view path) override {
    return disk_.index_folder(path);
  }

 private:
  class CountingFile : public File {
   public:
    CountingFile(std::unique_ptr<File> file, std::uint64_t& counter)
        : file_(std::move(file)), counter_(counter) {}
    std::size_t read(char* buffer, std::size_t size) override {
      std::size_t n = file_->read(buffer, size);
      counter_ += n;
      return n;
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
      std::size_t n = file_->read_at(offset, buffer, size);
      counter_ += n;
      return n;
    }
    std::size_t append(const char* buffer, std::size_t size) override {
      return file_->append(buffer, size);
    }
    std::uint64_t size() override { return file_->size(); }
    void truncate(std::uint64_t length) override { file_->truncate(length); }

   private:
    std::unique_ptr<File> file_;
    std::uint64_t& counter_;
  };

  quarveld::FileSystem& disk_;
};

void report(benchmark::State& state, const Listing& listing) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(listing.bytes.size()));
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(listing.lines),
      benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(listing.bytes.size());
}

void read_only(benchmark::State& state, const fs::path& path, const Listing& listing) {
  std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (;;) {
      ssize_t n = ::read(fd, buffer.get(), kReadPiece);
      if (n <= 0) break;
      total += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(total);
    if (total != listing.bytes.size()) fail(state, "short read");
  }
  report(state, listing);
}

void newline_count(benchmark::State& state, const fs::path& path, const Listing& listing) {
  std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t count = 0;
    for (;;) {
      ssize_t n = ::read(fd, buffer.get(), kReadPiece);
      if (n <= 0) break;
      const char* p = buffer.get();
      const char* end = p + n;
      while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++count;
        p = static_cast<const char*>(lf) + 1;
      }
    }
    ::close(fd);
    if (count != listing.lines) fail(state, "wrong number of LF bytes");
  }
  report(state, listing);
}

// Reads every line; gives how many there were.
std::uint64_t read_all_lines(File& file) {
  LineReader reader(file);
  std::uint64_t lines = 0;
  std::size_t bytes = 0;
  while (!reader.at_end()) {
    bytes += reader.next_line().size();
    ++lines;
  }
  benchmark::DoNotOptimize(bytes);
  return lines;
}

void line_reader(benchmark::State& state, const fs::path& folder, const Listing& listing) {
  fs::current_path(folder);  // the listing is opened by its relative name
  auto disk = quarveld::make_system_file_system();
  for (auto _ : state) {
    auto file = disk->open_for_reading(listing.name, quarveld::Sharing::kReadWrite);
    if (read_all_lines(*file) != listing.lines) fail(state, "wrong number of lines");
  }
  report(state, listing);
}

void line_reader_mem(benchmark::State& state, const Listing& listing) {
  for (auto _ : state) {
    MemoryFile file(listing.bytes);
    if (read_all_lines(file) != listing.lines) fail(state, "wrong number of lines");
  }
  report(state, listing);
}

// The first reading of a pass, as load_description does it.
void count_entries(benchmark::State& state, const fs::path& folder, const Listing& listing) {
  fs::current_path(folder);  // the listing is opened by its relative name
  auto disk = quarveld::make_system_file_system();
  TextFiles files(*disk);
  const quarveld::Text path(listing.name);
  constexpr int kCountingFile = 1;
  for (auto _ : state) {
    files.open_input_shared(path, kCountingFile);
    Whole count = quarveld::count_entries(files.reading(kCountingFile)).entries;
    files.close_file(kCountingFile);
    if (count.value() != listing.entries) fail(state, "wrong entry count");
  }
  report(state, listing);
}

// The listing's part of one pass, done by load_description itself.
void load_description(benchmark::State& state, const fs::path& folder, const Listing& listing) {
  fs::current_path(folder);  // the listing is opened by its relative name
  auto system_disk = quarveld::make_system_file_system();
  CountingDisk disk(*system_disk);
  quarveld::test::FixedClock clock({2026, 12, 22}, 0.0);
  quarveld::test::NullDisplay display;
  quarveld::test::ScriptedBreakKey break_key;
  quarveld::Services services({disk, clock, display, break_key});
  services.seed_random();
  quarveld::RunState run(services);
  run.listing_path = quarveld::Text(listing.name);
  const std::string counted = "Directory contains " + std::to_string(listing.entries) + " files!";
  for (auto _ : state) {
    run.block = quarveld::DescriptionBlock{};
    if (!quarveld::load_description(run)) fail(state, "the listing halted the run");
    benchmark::DoNotOptimize(run.block.line_count);
  }
  // The count line stays on the screen model until it scrolls away, so look
  // for it there.
  bool seen = false;
  for (int r = 1; r <= quarveld::Screen::kRows && !seen; ++r) {
    std::string row;
    for (int c = 1; c <= quarveld::Screen::kColumns; ++c) {
      row.push_back(static_cast<char>(services.console.screen().at(r, c).byte));
    }
    seen = row.find(counted) != std::string::npos;
  }
  if (!seen) fail(state, "the listing was not counted to its number of entries");
  state.SetBytesProcessed(static_cast<std::int64_t>(disk.bytes_read));
  state.counters["passes_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(listing.bytes.size());
}

// Lines as the reader sees them: a line ends at CR (with an LF after it) or at
// the end of the file.  The generated listings hold CR LF ends only.
std::uint64_t count_lines(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) +
         (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string listings_dir;
  bool smoke = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.rfind("--listings=", 0) == 0) {
      listings_dir = std::string(arg.substr(std::strlen("--listings=")));
    } else if (arg.rfind("--sweep=", 0) == 0) {
      std::string_view name = arg.substr(std::strlen("--sweep="));
      bool chosen = false;
      for (const quarveld::Sweep& sweep : quarveld::runnable_sweeps()) {
        if (name == quarveld::sweep_name(sweep.kind)) chosen = quarveld::use_sweep(sweep.kind);
      }
      if (!chosen) {
        std::fprintf(stderr, "quarveld_bench: this processor runs no sweep \"%.*s\"\n",
                     static_cast<int>(name.size()), name.data());
        return 1;
      }
    } else if (arg == "--sweeps") {
      for (const quarveld::Sweep& sweep : quarveld::runnable_sweeps()) {
        std::printf("%s ", quarveld::sweep_name(sweep.kind));
      }
      std::printf("(readings use %s)\n", quarveld::sweep_name(quarveld::current_sweep().kind));
      return 0;
    } else if (arg == "--smoke") {
      smoke = true;
    } else {
      rest.push_back(argv[i]);
    }
  }

  bool temporary = listings_dir.empty();
  if (temporary) {
    std::string pattern = (fs::temp_directory_path() / "quarveld-bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("quarveld_bench: mkdtemp");
      return 1;
    }
    listings_dir = pattern;
  } else {
    std::error_code ec;
    fs::create_directories(listings_dir, ec);
    if (ec) {
      std::fprintf(stderr, "quarveld_bench: cannot make %s: %s\n", listings_dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  const fs::path folder = fs::absolute(listings_dir);

  std::vector<std::unique_ptr<Listing>> listings;
  for (int entries : {10, 1000, 32767}) {
    for (const char* mix : {"short", "mixed", "long"}) {
      auto listing = std::make_unique<Listing>();
      listing->entries = entries;
      listing->mix = mix;
      listing->name = std::to_string(entries) + "-" + mix;
      const fs::path path = folder / listing->name;
      if (!generate(path, entries, mix)) {
        std::fprintf(stderr, "quarveld_bench: gen_listing failed for %s\n", path.c_str());
        return 1;
      }
      listing->bytes = read_whole(path);
      listing->lines = count_lines(listing->bytes);
      listings.push_back(std::move(listing));
    }
  }

  std::vector<benchmark::internal::Benchmark*> registered;
  for (const auto& owned : listings) {
    const Listing& l = *owned;
    const fs::path path = folder / l.name;
    const std::string suffix = "/" + std::to_string(l.entries) + "/" + l.mix;
    registered.push_back(
        benchmark::RegisterBenchmark(("read_only" + suffix).c_str(),
                                     [path, &l](benchmark::State& s) { read_only(s, path, l); }));
    registered.push_back(benchmark::RegisterBenchmark(
        ("newline_count" + suffix).c_str(),
        [path, &l](benchmark::State& s) { newline_count(s, path, l); }));
    registered.push_back(benchmark::RegisterBenchmark(
        ("line_reader" + suffix).c_str(),
        [folder, &l](benchmark::State& s) { line_reader(s, folder, l); }));
    registered.push_back(
        benchmark::RegisterBenchmark(("line_reader_mem" + suffix).c_str(),
                                     [&l](benchmark::State& s) { line_reader_mem(s, l); }));
    registered.push_back(benchmark::RegisterBenchmark(
        ("count_entries" + suffix).c_str(),
        [folder, &l](benchmark::State& s) { count_entries(s, folder, l); }));
    registered.push_back(benchmark::RegisterBenchmark(
        ("load_description" + suffix).c_str(),
        [folder, &l](benchmark::State& s) { load_description(s, folder, l); }));
  }
  for (auto* b : registered) {
    b->Unit(benchmark::kMicrosecond);
    if (smoke) b->Iterations(1);
  }

  int rest_argc = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&rest_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 1;

  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const quarveld::RunError& e) {
    std::fprintf(stderr, "quarveld_bench: run error %d\n", e.number());
    status = 1;
  }
  benchmark::Shutdown();

  if (temporary) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  if (g_failed) {
    std::fprintf(stderr, "quarveld_bench: a benchmark read wrong results\n");
    status = 1;
  }
  return status;
}
