#include <string>

#include "failure/remedies.h"

namespace quarveld {

namespace {

// `path` as one word for the shell: as it is when it holds nothing the
// shell reads otherwise, else in single quotes.
std::string shell_word(std::string_view path) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+,:@%";
  if (!path.empty() && path.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(path);
  }
  std::string word = "'";
  for (char c : path) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace

Remedy remedy_for(TextFault fault, std::string_view path) {
  // A configured "\\" is a folder separator here, as the opens take it.
  std::string named(path);
  for (char& c : named) {
    if (c == '\\') c = '/';
  }
  std::string file = shell_word(named);
  switch (fault) {
    case TextFault::kLfLineEnds:
      return {"make them CR LF with", "sed -i 's/$/\\r/' " + file};
    case TextFault::kDoubledCr:
      return {"make them CR LF with", "sed -i 's/\\r\\r*$/\\r/' " + file};
    case TextFault::kUtf8Mark:
      return {"remove it with", "sed -i '1s/^\\xEF\\xBB\\xBF//' " + file};
  }
  return {};
}

}  // namespace quarveld
