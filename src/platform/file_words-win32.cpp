// The words for Windows files and names: a name that Windows gives to a
// device (CON, PRN, COM1, ...) is what stands where a file should be; the
// characters Windows refuses in a name come besides the wildcards, and a
// ":" anywhere but after the drive letter would name a stream of a file.

#include "platform/file_words.h"

namespace quarveld {

std::string_view special_file_kinds() {
  return "a device";
}

std::string_view unusable_name_characters() {
  return "\"*\", \"?\", \"<\", \">\", \"|\", a double quote, a control character or a NUL "
         "byte, or a \":\" but after the drive letter";
}

}  // namespace quarveld
