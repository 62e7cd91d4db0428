// The words for POSIX files and names: a pipe, a socket, a terminal or a
// device where a file should be; every byte but NUL may be in a name, and
// the program itself refuses the wildcards.

#include "platform/file_words.h"

namespace quarveld {

std::string_view special_file_kinds() {
  return "a pipe, a socket, a terminal or a device";
}

std::string_view unusable_name_characters() {
  return "\"*\", \"?\" or a NUL byte";
}

}  // namespace quarveld
