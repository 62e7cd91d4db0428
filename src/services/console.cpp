#include "services/console.h"

#include <string>

#include "base/run_error.h"
#include "services/numbers.h"

namespace quarveld {

void Console::set_colour(Whole colour) {
  if (colour.value() < 0 || colour.value() > 31) throw RunError(err::kIllegalFunctionCall);
  screen_.set_colour(colour.value());
  display_.colour_changed(colour.value());
}

void Console::clear_screen() {
  screen_.clear();
  display_.refresh(screen_);
}

void Console::move_cursor(Whole row, Whole column) {
  if (row.value() < 1 || row.value() > Screen::kRows || column.value() < 1 ||
      column.value() > Screen::kColumns) {
    throw RunError(err::kIllegalFunctionCall);
  }
  screen_.move_cursor(row.value(), column.value());
}

void Console::write_item(std::string_view characters) {
  std::size_t room = static_cast<std::size_t>(Screen::kColumns - screen_.column() + 1);
  if (characters.size() > room && characters.size() <= Screen::kColumns) screen_.next_row();
  for (char c : characters) screen_.put(static_cast<unsigned char>(c));
}

void Console::print_line(std::initializer_list<Item> items) {
  print(items, LineKind::kMessage);
}

void Console::print_blanking(std::string_view blanks) {
  print({blanks}, LineKind::kBlanking);
}

void Console::print(std::initializer_list<Item> items, LineKind kind) {
  std::string line;
  for (const Item& item : items) {
    if (int status = break_key_.take_request(); status != 0) {
      // The run ends here: what this line wrote so far stays on the screen.
      break_key_.discard_typeahead();
      if (!line.empty()) display_.line_written(line, kind);
      display_.refresh(screen_);
      throw BreakRequested{status};
    }
    std::size_t start = line.size();
    if (const auto* text = std::get_if<std::string_view>(&item.value())) {
      line += *text;
    } else {
      line += number_text(std::get<Whole>(item.value())).view();
      line += ' ';
    }
    write_item(std::string_view(line).substr(start));
  }
  screen_.next_row();
  display_.line_written(line, kind);
  display_.refresh(screen_);
}

void Console::finish() {
  display_.finish(screen_);
}

}  // namespace quarveld
