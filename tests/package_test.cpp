// The Debian package: CPack makes quarveld_<version>_<architecture>.deb of
// this build, with its dependencies computed from the binary; unpacked into
// a scratch folder, its program tells its version and makes a real run on
// the sample board that the package carries.  Its manual page and changelog
// are compressed, its copyright file states the program's terms, and
// Debian's checker, where installed, finds none of the faults mended here.
// A build for another processor (arm64) makes the package of that
// architecture, and its unpacked program runs under the build's emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/run.h"
#include "support/process.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::program_available;
using test::run_process;
using test::TestBoard;

namespace fs = std::filesystem;

// `argv` of a program of this build's processor, under its emulator when
// the build has one (a cross build), as it is otherwise.
std::vector<std::string> emulated(std::vector<std::string> argv) {
  if (std::string_view(QUARVELD_EMULATOR).empty()) return argv;
  argv.insert(argv.begin(), QUARVELD_EMULATOR);
  return argv;
}

class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
      if (!program_available(tool)) {
        skip_reason_ = std::string(tool) + " is not installed (Debian: dpkg-dev; CI installs it)";
        return;
      }
    }
    scratch_ = new TestBoard;
    ProcessOptions options;
    options.time_limit = std::chrono::milliseconds(25000);  // within the test's own timeout
    made_ = run_process(
        {QUARVELD_CPACK, "-G", "DEB", "--config",
         std::string(QUARVELD_BUILD_DIR) + "/CPackConfig.cmake", "-B", scratch_->at("out")},
        options);
    // A second package of the same build, made in a later second: the same
    // bytes, as every time stamp in it is the commit's.
    std::this_thread::sleep_until(std::chrono::system_clock::now() +
                                  std::chrono::milliseconds(1100));
    made_again_ = run_process(
        {QUARVELD_CPACK, "-G", "DEB", "--config",
         std::string(QUARVELD_BUILD_DIR) + "/CPackConfig.cmake", "-B", scratch_->at("again")},
        options);
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_TRUE(made_.exited && made_.status == 0) << "cpack: " << made_.describe() << "\n"
                                                   << made_.output << made_.errors;
  }

  // The path of the package CPack made (into `folder`).
  static std::string deb(const std::string& folder = "out") {
    return scratch_->at(folder + "/quarveld_" + QUARVELD_VERSION + "_" + architecture() + ".deb");
  }
  // Debian's name of this build's architecture: the one the cross build's
  // toolchain names, or this machine's.
  static std::string architecture() {
    if (!std::string_view(QUARVELD_DEB_ARCHITECTURE).empty()) return QUARVELD_DEB_ARCHITECTURE;
    ProcessResult r = run_process({"dpkg", "--print-architecture"});
    std::string arch = r.output;
    arch.erase(std::remove(arch.begin(), arch.end(), '\n'), arch.end());
    return arch;
  }
  static std::string field(const std::string& name) {
    ProcessResult r = run_process({"dpkg-deb", "-f", deb(), name});
    EXPECT_EQ(r.status, 0) << r.errors;
    return r.output;
  }

  static inline TestBoard* scratch_ = nullptr;
  static inline ProcessResult made_;
  static inline ProcessResult made_again_;
  static inline std::string skip_reason_;
};

TEST_F(DebianPackage, IsNamedByVersionAndArchitectureAndDescribesItself) {
  ASSERT_TRUE(fs::exists(deb())) << deb() << "\n" << made_.output;
  EXPECT_EQ(field("Package"), "quarveld\n");
  EXPECT_EQ(field("Version"), std::string(QUARVELD_VERSION) + "\n");
  EXPECT_EQ(field("Architecture"), architecture() + "\n");
  EXPECT_EQ(field("Section"), "utils\n");
  EXPECT_NE(field("Description").find("PCBoard upload listing"), std::string::npos);
  // shlibdeps looked at the binary.  A static program needs no library, so
  // the package depends on none (it installs on any Linux of its
  // processor); a sanitizer build's program needs the C library and the
  // shared C++ runtime, with their versions.
  std::string depends = field("Depends");
  if (QUARVELD_STATIC_PIE) {
    EXPECT_EQ(depends.find_first_not_of('\n'), std::string::npos)
        << "a static program needs no library: " << depends;
  } else {
    EXPECT_NE(depends.find("libc6 (>="), std::string::npos) << depends;
    EXPECT_NE(depends.find("libstdc++6 (>="), std::string::npos) << depends;
  }
}

TEST_F(DebianPackage, TwoPackagesOfOneBuildAreTheSameBytes) {
  ASSERT_TRUE(made_again_.exited && made_again_.status == 0) << made_again_.errors;
  std::string name = std::string("quarveld_") + QUARVELD_VERSION + "_" + architecture() + ".deb";
  std::string first = scratch_->read("out/" + name);
  std::string second = scratch_->read("again/" + name);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the packages differ: " << deb() << " and " << deb("again");
}

TEST_F(DebianPackage, HoldsTheProgramTheManualPageAndTheDocuments) {
  ProcessResult r = run_process({"dpkg-deb", "-c", deb()});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const char* path :
       {"./usr/bin/quarveld", "./usr/share/man/man1/quarveld.1.gz",
        "./usr/share/doc/quarveld/README.md", "./usr/share/doc/quarveld/copyright",
        "./usr/share/doc/quarveld/changelog.gz", "./usr/share/doc/quarveld/examples/README.md",
        "./usr/share/doc/quarveld/examples/crontab",
        "./usr/share/doc/quarveld/examples/systemd/quarveld.service",
        "./usr/share/doc/quarveld/examples/systemd/quarveld.timer",
        "./usr/share/doc/quarveld/examples/board/QUARVELD.CFG",
        "./usr/share/doc/quarveld/examples/board/DIRS/DIR001",
        "./usr/share/doc/quarveld/examples/board/UPLOADS/NEWUPLDS"}) {
    EXPECT_NE(r.output.find(std::string(" ") + path + "\n"), std::string::npos) << path;
  }
  EXPECT_EQ(r.output.find(" ./usr/share/man/man1/quarveld.1\n"), std::string::npos)
      << "the manual page is installed compressed only";
  EXPECT_NE(r.output.find("-rwxr-xr-x root/root"), std::string::npos)
      << "the program is executable and owned by root:\n"
      << r.output;
}

TEST_F(DebianPackage, UnpackedProgramTellsItsVersionAndRunsTheSampleBoard) {
  TestBoard unpacked;
  ProcessResult x = run_process({"dpkg-deb", "-x", deb(), unpacked.path()});
  ASSERT_EQ(x.status, 0) << x.errors;
  std::string program = unpacked.at("usr/bin/quarveld");

  ProcessResult version = run_process(emulated({program, "--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("quarveld ") + QUARVELD_VERSION + "\n");

  // A real run on the board the package carries, in a copy of it.
  TestBoard board;
  fs::copy(unpacked.at("usr/share/doc/quarveld/examples/board"), board.path(),
           fs::copy_options::recursive);
  ProcessOptions options;
  options.working_directory = board.path();
  ProcessResult run = run_process(emulated({program}), options);
  ASSERT_TRUE(run.exited) << run.describe();
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File Description Written!!"), 5);
  // The first pass rewrote the shipped header: the target starts with a
  // copied entry line ("-" in columns 26 and 29).
  std::string target = board.read("UPLOADS/NEWUPLDS");
  EXPECT_NE(target, unpacked.read("usr/share/doc/quarveld/examples/board/UPLOADS/NEWUPLDS"));
  ASSERT_GT(target.size(), 29u);
  EXPECT_EQ(target[25], '-');
  EXPECT_EQ(target[28], '-');
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The program in the package is an ELF program for the processor its
// Architecture field names (the machine number in bytes 18 and 19 of its
// header, little-endian on both).
TEST_F(DebianPackage, ProgramIsForThePackagesArchitecture) {
  struct Machine {
    const char* architecture;
    int number;
  };
  const Machine machines[] = {{"amd64", 62}, {"arm64", 183}};
  const Machine* expected = nullptr;
  for (const Machine& m : machines) {
    if (architecture() == m.architecture) expected = &m;
  }
  if (expected == nullptr) GTEST_SKIP() << "no machine number known for " << architecture();
  TestBoard unpacked;
  ProcessResult x = run_process({"dpkg-deb", "-x", deb(), unpacked.path()});
  ASSERT_EQ(x.status, 0) << x.errors;
  std::string header = file_bytes(unpacked.at("usr/bin/quarveld")).substr(0, 20);
  ASSERT_EQ(header.size(), 20u);
  ASSERT_EQ(header.substr(0, 4),
            "\x7f"
            "ELF");
  EXPECT_EQ(static_cast<unsigned char>(header[4]), 2) << "a 64-bit program";
  int machine = static_cast<unsigned char>(header[18]) | static_cast<unsigned char>(header[19])
                                                             << 8;
  EXPECT_EQ(machine, expected->number) << "for " << expected->architecture;
}

// A little-endian number of `size` bytes at `at` in `bytes` (0 past its end).
std::uint64_t little_endian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  }
  return value;
}

// The program in the package is a static position-independent executable:
// an ELF object of type ET_DYN with no program interpreter (PT_INTERP) and
// no shared object it needs (DT_NEEDED in its PT_DYNAMIC segment).  Both
// together: a program that names shared objects but has no loader to bind
// them crashes at its first call into them.
TEST_F(DebianPackage, ProgramIsStaticAndPositionIndependent) {
  if (!QUARVELD_STATIC_PIE) GTEST_SKIP() << "this build links the program against shared libraries";
  TestBoard unpacked;
  ProcessResult x = run_process({"dpkg-deb", "-x", deb(), unpacked.path()});
  ASSERT_EQ(x.status, 0) << x.errors;
  const std::string elf = file_bytes(unpacked.at("usr/bin/quarveld"));
  ASSERT_GT(elf.size(), 64u);
  ASSERT_EQ(static_cast<unsigned char>(elf[4]), 2) << "a 64-bit program";
  ASSERT_EQ(static_cast<unsigned char>(elf[5]), 1) << "little-endian";
  EXPECT_EQ(little_endian(elf, 16, 2), 3u) << "ET_DYN: loaded at any address";
  const std::uint64_t table = little_endian(elf, 32, 8);
  const std::uint64_t entry_size = little_endian(elf, 54, 2);
  const std::uint64_t entries = little_endian(elf, 56, 2);
  ASSERT_EQ(entry_size, 56u);
  ASSERT_LE(table + entries * entry_size, elf.size());
  int interpreters = 0, needed = 0, dynamic_segments = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::size_t header = table + i * entry_size;
    const std::uint64_t type = little_endian(elf, header, 4);
    if (type == 3) ++interpreters;  // PT_INTERP
    if (type != 2) continue;        // PT_DYNAMIC
    ++dynamic_segments;
    const std::uint64_t offset = little_endian(elf, header + 8, 8);
    const std::uint64_t size = little_endian(elf, header + 32, 8);
    ASSERT_LE(offset + size, elf.size());
    for (std::uint64_t at = offset; at + 16 <= offset + size; at += 16) {
      const std::uint64_t tag = little_endian(elf, at, 8);
      if (tag == 0) break;     // DT_NULL
      if (tag == 1) ++needed;  // DT_NEEDED
    }
  }
  EXPECT_EQ(interpreters, 0) << "the program names a dynamic loader";
  EXPECT_EQ(dynamic_segments, 1) << "static PIE relocates itself from its PT_DYNAMIC";
  EXPECT_EQ(needed, 0) << "the program names shared objects it needs";
}

// The manual page man reads is the page of this build, and the changelog's
// latest entry is for this version (a new version needs an entry of its own).
TEST_F(DebianPackage, CompressedManualPageAndChangelogAreThoseOfThisVersion) {
  if (!program_available("gzip")) GTEST_SKIP() << "gzip is not installed";
  TestBoard unpacked;
  ProcessResult x = run_process({"dpkg-deb", "-x", deb(), unpacked.path()});
  ASSERT_EQ(x.status, 0) << x.errors;

  ProcessResult page =
      run_process({"gzip", "-dc", unpacked.at("usr/share/man/man1/quarveld.1.gz")});
  ASSERT_EQ(page.status, 0) << page.errors;
  std::string configured = file_bytes(QUARVELD_MAN_PAGE);
  ASSERT_FALSE(configured.empty()) << QUARVELD_MAN_PAGE;
  // The build's page names the folders of the prefix it was configured
  // with; the package's names where the package puts the files.
  configured = replaced(configured, QUARVELD_CONFIGURED_DOCDIR, "/usr/share/doc/quarveld");
  configured = replaced(configured, QUARVELD_CONFIGURED_PROGRAM, "/usr/bin/quarveld");
  EXPECT_TRUE(page.output == configured) << "the packaged page differs from " << QUARVELD_MAN_PAGE;
  EXPECT_NE(page.output.find("\n.I /usr/share/doc/quarveld/\n"), std::string::npos);
  for (const char* unit : {"quarveld.service", "crontab"}) {
    std::string path = std::string("usr/share/doc/quarveld/examples/") +
                       (std::string(unit) == "crontab" ? "" : "systemd/") + unit;
    EXPECT_NE(unpacked.read(path).find("/usr/bin/quarveld"), std::string::npos) << path;
  }

  ProcessResult changelog =
      run_process({"gzip", "-dc", unpacked.at("usr/share/doc/quarveld/changelog.gz")});
  ASSERT_EQ(changelog.status, 0) << changelog.errors;
  std::string first_line = changelog.output.substr(0, changelog.output.find('\n'));
  EXPECT_EQ(first_line, std::string("quarveld (") + QUARVELD_VERSION + ") unstable; urgency=medium")
      << "cmake/debian/changelog needs an entry for " << QUARVELD_VERSION;
}

// The copyright file is in Debian's machine-readable form and states the
// terms in the words of the start screen.
TEST_F(DebianPackage, CopyrightFileStatesTheTermsOfTheStartScreen) {
  TestBoard unpacked;
  ProcessResult x = run_process({"dpkg-deb", "-x", deb(), unpacked.path()});
  ASSERT_EQ(x.status, 0) << x.errors;
  std::string copyright = unpacked.read("usr/share/doc/quarveld/copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u)
      << copyright;
  EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find(std::string("\n ") + kAttributionLine + "\n"), std::string::npos)
      << copyright;
}

// Debian's packaging checker: the faults it once found in this package stay
// mended.  (The maintainer's address it also names is a known gap: the
// project has no mail address to give.)
TEST_F(DebianPackage, LintianFindsNoneOfTheMendedFaults) {
  if (!program_available("lintian")) {
    GTEST_SKIP() << "lintian is not installed (Debian: lintian; CI installs it)";
  }
  ProcessOptions options;
  options.time_limit = std::chrono::milliseconds(25000);
  ProcessResult r = run_process({"lintian", "--fail-on", "none", deb()}, options);
  ASSERT_TRUE(r.exited && r.status == 0) << "lintian: " << r.describe() << "\n" << r.errors;
  // Each finding is a line "E: quarveld: tag [details]".
  std::vector<std::string> tags;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, package, tag;
    if (words >> kind >> package >> tag && package == "quarveld:") tags.push_back(tag);
  }
  for (const char* mended :
       {"uncompressed-manual-page", "manpage-not-compressed-with-max-compression",
        "no-copyright-file", "no-changelog", "package-contains-timestamped-gzip",
        // A static PIE is no shared library (cmake/debian/lintian-overrides).
        "shared-library-lacks-prerequisites"}) {
    EXPECT_EQ(std::count(tags.begin(), tags.end(), mended), 0) << mended << "\n" << r.output;
  }
}

}  // namespace
}  // namespace quarveld
