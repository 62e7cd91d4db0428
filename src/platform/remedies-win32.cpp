#include <string>

#include "failure/remedies.h"

namespace quarveld {

namespace {

// `path` as one word for the command prompt: in double quotes when it holds
// a blank or a character that the prompt reads otherwise.
std::string prompt_word(std::string_view path) {
  if (!path.empty() && path.find_first_of(" &|<>^()%!,;=") == std::string_view::npos) {
    return std::string(path);
  }
  std::string word(1, '"');
  word.append(path);
  word.push_back('"');
  return word;
}

}  // namespace

Remedy remedy_for(TextFault fault, std::string_view path) {
  switch (fault) {
    case TextFault::kLfLineEnds: {
      // MORE writes every line it reads with CR LF, and copies the bytes of
      // the PC's character set as they are.
      std::string file = prompt_word(path);
      std::string copy = prompt_word(std::string(path) + ".NEW");
      return {"make them CR LF at the command prompt with",
              "type " + file + " | more /p > " + copy + " && move /y " + copy + " " + file};
    }
    case TextFault::kDoubledCr:
      // A new Notepad file ends its lines with CR LF.
      return {
          "make them CR LF: copy its settings into a new Notepad file, without the empty "
          "lines between them, and save that over it",
          ""};
    case TextFault::kUtf8Mark:
      return {"remove it: open it in Notepad and save it with Save As, encoding ANSI", ""};
  }
  return {};
}

}  // namespace quarveld
