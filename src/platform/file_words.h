// The words for what each system's file names and files may be, where they
// differ between systems: for the lines of --check and of standard error.
#pragma once

#include <string_view>

namespace quarveld {

// What a path may name besides a file on a disk and a folder: what a run
// never reads, and never writes but for the null device.
std::string_view special_file_kinds();

// What makes a name one that no file can hold, to follow "holding": the
// characters, quoted, and the bytes.
std::string_view unusable_name_characters();

}  // namespace quarveld
