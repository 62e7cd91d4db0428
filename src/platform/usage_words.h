// The words of the usage text (--help) that differ between systems: how the
// system's own ways of ending a job end a run, and where the manual is.
#pragma once

#include <string_view>

namespace quarveld {

// The exit statuses of a run ended from outside, for the usage text's list
// of statuses, which goes on "; for --check, ...".  Lines end with "\n".
std::string_view usage_outside_end_statuses();

// The usage text's last line, with its "\n": where the manual is.
std::string_view usage_manual_pointer();

}  // namespace quarveld
