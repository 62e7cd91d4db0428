#include "services/report_lines.h"

namespace quarveld {

namespace {

// One piece that is never cut: a word, or the command, with the blanks that
// stand before it on the first line.
struct Piece {
  std::string_view gap;
  std::string_view text;
};

std::vector<Piece> pieces_of(std::string_view line) {
  std::vector<Piece> pieces;
  std::size_t command = line.find(kCommandFollows);
  std::string_view words = line.substr(0, command);
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t start = words.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    pieces.push_back({words.substr(at, start - at), words.substr(start, end - start)});
    at = end;
  }
  if (command != std::string_view::npos) {
    pieces.push_back({pieces.empty() ? "" : " ", line.substr(command + 1)});
  }
  return pieces;
}

// Where the text of the first line starts: after its leading blanks, its
// first word and the blanks after that; little enough to leave room.
std::size_t indent_of(const std::vector<Piece>& pieces, std::size_t width) {
  if (pieces.size() < 2) return 0;
  std::size_t indent = pieces[0].gap.size() + pieces[0].text.size() + pieces[1].gap.size();
  return indent <= width / 2 ? indent : 4;
}

}  // namespace

std::vector<std::string> wrap_report_line(std::string_view line, std::size_t width) {
  std::vector<Piece> pieces = pieces_of(line);
  std::size_t indent = indent_of(pieces, width);
  std::vector<std::string> lines;
  std::string current;
  bool alone = false;  // the line holds a piece too long to stand under the text
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (i == 0 || (!alone && current.size() + p.gap.size() + p.text.size() <= width)) {
      current.append(p.gap);
      current.append(p.text);
      continue;
    }
    lines.push_back(current);
    // A piece that does not fit under the others stands alone at the margin.
    alone = indent + p.text.size() > width;
    current.assign(alone ? 0 : indent, ' ');
    current.append(p.text);
  }
  if (!current.empty() || lines.empty()) lines.push_back(current);
  return lines;
}

}  // namespace quarveld
