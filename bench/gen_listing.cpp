// gen_listing: writes a synthetic PCBoard listing to standard output.
//
//   gen_listing --entries N --seed S [--mix short|mixed|few|long] [--ctrl-z] > FILE
//
// The listing starts with a few header lines (title, column heading, a short
// dashed rule), then holds exactly N entries. Each entry line carries the file
// name in columns 1..12, the size right-aligned to column 22, the date
// MM-DD-YY in columns 24..31 and the first description line from column 34;
// it is followed by continuation lines of 31 blanks, "|", a blank and text.
// Lines end with CR LF; --ctrl-z puts one Ctrl-Z byte after the last line.
//
// The output depends on the arguments alone: the generator carries its own
// splitmix64 and uses integer arithmetic only, so one seed gives the same
// bytes on every machine and with every standard library. Before anything is
// written, every generated line is classified by the entry-line rule (a "-" at
// columns 26 and 29, no "|" at column 32) and the run fails unless exactly N
// lines are entry lines.
//
// Mixes:
//   short  descriptions of 10..30 characters, mostly entries of one line
//   mixed  0..6 continuation lines per entry, every line 35..78 characters
//   few    the same lines, 0..3 continuation lines per entry
//   long   lines of 35..200 characters, entries of up to 20 lines
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and fully defined by its constants, so the sequence is the same
// everywhere.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number in lo..hi, both included (lo <= hi). The modulo bias is far
  // below anything a benchmark could notice, and it keeps the draw exact.
  std::uint64_t between(std::uint64_t lo, std::uint64_t hi) { return lo + next() % (hi - lo + 1); }

  // True with a probability of percent in 100.
  bool chance(unsigned percent) { return between(1, 100) <= percent; }

 private:
  std::uint64_t state_;
};

enum class Mix { kShort, kMixed, kFew, kLong };

// How long the lines of one mix are and how many continuation lines an entry
// gets.
struct MixShape {
  std::size_t entry_text_min;  // description text on the entry line
  std::size_t entry_text_max;
  std::size_t cont_text_min;  // text after "|" and its blank
  std::size_t cont_text_max;
  unsigned single_line_percent;  // entries without continuation lines
  unsigned cont_min;             // continuation lines of the other entries
  unsigned cont_max;
};

// An entry line is 33 columns before its description text and a continuation
// line 33 columns before its text, so text lengths are line lengths minus 33.
constexpr std::size_t kLeadColumns = 33;

MixShape shape_of(Mix mix) {
  switch (mix) {
    case Mix::kShort:
      return {10, 30, 10, 30, 80, 1, 2};
    case Mix::kMixed:
      return {35 - kLeadColumns, 78 - kLeadColumns, 35 - kLeadColumns, 78 - kLeadColumns, 0, 0, 6};
    case Mix::kFew:
      return {35 - kLeadColumns, 78 - kLeadColumns, 35 - kLeadColumns, 78 - kLeadColumns, 0, 0, 3};
    case Mix::kLong:
      return {
          35 - kLeadColumns, 200 - kLeadColumns, 35 - kLeadColumns, 200 - kLeadColumns, 0, 0, 19};
  }
  return {};
}

constexpr std::array<std::string_view, 64> kWords = {
    "utility", "for",    "the",       "CP/M",     "MS-DOS",   "archive", "file",     "files",
    "version", "update", "new",       "fixes",    "bugs",     "in",      "and",      "with",
    "source",  "code",   "Z80",       "8080",     "terminal", "program", "BBS",      "door",
    "text",    "editor", "viewer",    "library",  "members",  "extract", "squeeze",  "crunch",
    "modem",   "XMODEM", "YMODEM",    "ZMODEM",   "protocol", "driver",  "disk",     "copy",
    "sort",    "list",   "directory", "menu",     "shell",    "command", "replaces", "older",
    "release", "(v2.1)", "docs",      "included", "sysop",    "upload",  "callers",  "message",
    "base",    "games",  "adventure", "clock",    "printer",  "support", "assembly", "macro"};

constexpr std::array<std::string_view, 12> kExtensions = {"ZIP", "LBR", "ARC", "ARK", "LZH", "ZOO",
                                                          "COM", "EXE", "TXT", "DOC", "PAS", ""};

constexpr std::string_view kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";

// Appends text of exactly len characters made of words; it neither starts nor
// ends with a blank.
void append_text(std::string& out, SplitMix64& rng, std::size_t len) {
  const std::size_t start = out.size();
  while (out.size() - start < len) {
    if (out.size() != start) out.push_back(' ');
    out.append(kWords[rng.between(0, kWords.size() - 1)]);
  }
  out.resize(start + len);
  if (len != 0 && out.back() == ' ') out.back() = '.';
}

void append_padded_left(std::string& out, std::string_view s, std::size_t width) {
  out.append(s);
  if (s.size() < width) out.append(width - s.size(), ' ');
}

void append_entry_line(std::string& out, SplitMix64& rng, const MixShape& shape) {
  // File name area, columns 1..12: NAME or NAME.EXT, left aligned.
  std::string name;
  const std::size_t base_len = rng.between(1, 8);
  for (std::size_t i = 0; i < base_len; ++i) {
    name.push_back(kNameChars[rng.between(0, kNameChars.size() - 1)]);
  }
  const std::string_view ext = kExtensions[rng.between(0, kExtensions.size() - 1)];
  if (!ext.empty()) {
    name.push_back('.');
    name.append(ext);
  }
  append_padded_left(out, name, 12);

  // Size, columns 13..22, right aligned; a blank always stays in column 13.
  const std::uint64_t digits = rng.between(2, 7);
  std::uint64_t limit = 1;
  for (std::uint64_t i = 0; i < digits; ++i) limit *= 10;
  const std::uint64_t size = rng.between(limit / 10, limit - 1);
  char field[32];
  std::snprintf(field, sizeof field, "%10llu", static_cast<unsigned long long>(size));
  out.append(field);

  // Column 23 blank, date in 24..31, blanks in 32 and 33.
  const std::uint64_t year_pick = rng.between(0, 39);
  const std::uint64_t year = year_pick < 15 ? 85 + year_pick : year_pick - 15;
  std::snprintf(field, sizeof field, " %02llu-%02llu-%02llu  ",
                static_cast<unsigned long long>(rng.between(1, 12)),
                static_cast<unsigned long long>(rng.between(1, 28)),
                static_cast<unsigned long long>(year));
  out.append(field);

  append_text(out, rng, rng.between(shape.entry_text_min, shape.entry_text_max));
}

void append_continuation_line(std::string& out, SplitMix64& rng, const MixShape& shape) {
  out.append(31, ' ');
  out.append("| ");
  append_text(out, rng, rng.between(shape.cont_text_min, shape.cont_text_max));
}

// The entry-line rule, applied to one line without its line end.
bool is_entry_line(std::string_view line) {
  auto at = [&](std::size_t column) { return column <= line.size() ? line[column - 1] : '\0'; };
  return at(29) == '-' && at(26) == '-' && at(32) != '|';
}

// Counts the entry lines of a generated listing and checks that every line
// ends with CR LF and holds no CR, LF or Ctrl-Z of its own.
bool count_entry_lines(std::string_view listing, bool ctrl_z, std::uint64_t& count) {
  if (ctrl_z) {
    if (listing.empty() || listing.back() != '\x1A') return false;
    listing.remove_suffix(1);
  }
  count = 0;
  std::size_t pos = 0;
  while (pos < listing.size()) {
    const std::size_t cr = listing.find('\r', pos);
    if (cr == std::string_view::npos || cr + 1 >= listing.size() || listing[cr + 1] != '\n') {
      return false;
    }
    const std::string_view line = listing.substr(pos, cr - pos);
    if (line.find_first_of("\n\x1A") != std::string_view::npos) return false;
    if (is_entry_line(line)) ++count;
    pos = cr + 2;
  }
  return true;
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "gen_listing: %s\n"
               "usage: gen_listing --entries N --seed S [--mix short|mixed|few|long] [--ctrl-z]\n",
               why);
  std::exit(2);
}

std::uint64_t parse_unsigned(const char* text, const char* what) {
  if (text == nullptr || *text == '\0' || *text == '-') usage(what);
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') usage(what);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  bool have_entries = false;
  bool have_seed = false;
  bool ctrl_z = false;
  std::uint64_t entries = 0;
  std::uint64_t seed = 0;
  Mix mix = Mix::kMixed;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--entries") {
      entries = parse_unsigned(value, "--entries needs a whole number");
      have_entries = true;
      ++i;
    } else if (arg == "--seed") {
      seed = parse_unsigned(value, "--seed needs a whole number");
      have_seed = true;
      ++i;
    } else if (arg == "--mix") {
      const std::string_view m = value ? value : "";
      if (m == "short") {
        mix = Mix::kShort;
      } else if (m == "mixed") {
        mix = Mix::kMixed;
      } else if (m == "few") {
        mix = Mix::kFew;
      } else if (m == "long") {
        mix = Mix::kLong;
      } else {
        usage("--mix takes short, mixed, few or long");
      }
      ++i;
    } else if (arg == "--ctrl-z") {
      ctrl_z = true;
    } else {
      usage("unknown argument");
    }
  }
  if (!have_entries || !have_seed) usage("--entries and --seed are required");
  if (entries > 1000000ULL) usage("--entries is limited to 1000000");

  const MixShape shape = shape_of(mix);
  SplitMix64 rng(seed);

  // The whole listing is built and checked in memory before any byte is
  // written, so a failed check leaves no half-written file behind.
  std::string listing;

  // Header: none of these lines is an entry line. The title and the column
  // heading hold no "-" at column 26, and the dashed line is 28 characters,
  // one short of the 29 that an entry line needs.
  char title[96];
  std::snprintf(title, sizeof title, "Generated Uploads -- %llu files (seed %llu)",
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(seed));
  listing.append(title).append("\r\n");
  listing.append("\r\n");
  listing.append("Name              Size Date      Description\r\n");
  listing.append("------------ ---------- ----\r\n");

  for (std::uint64_t e = 0; e < entries; ++e) {
    append_entry_line(listing, rng, shape);
    listing.append("\r\n");
    unsigned cont = 0;
    if (!rng.chance(shape.single_line_percent)) {
      cont = static_cast<unsigned>(rng.between(shape.cont_min, shape.cont_max));
    }
    for (unsigned c = 0; c < cont; ++c) {
      append_continuation_line(listing, rng, shape);
      listing.append("\r\n");
    }
  }
  if (ctrl_z) listing.push_back('\x1A');

  std::uint64_t counted = 0;
  if (!count_entry_lines(listing, ctrl_z, counted)) {
    std::fprintf(stderr, "gen_listing: internal error: malformed line in generated listing\n");
    return 1;
  }
  if (counted != entries) {
    std::fprintf(stderr, "gen_listing: internal error: %llu entry lines instead of %llu\n",
                 static_cast<unsigned long long>(counted),
                 static_cast<unsigned long long>(entries));
    return 1;
  }

  if (std::fwrite(listing.data(), 1, listing.size(), stdout) != listing.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "gen_listing: write failed\n");
    return 1;
  }
  return 0;
}
