// Numbers as the console shows them and as the configuration writes them.
#pragma once

#include <string_view>

#include "base/text.h"
#include "base/whole.h"

namespace quarveld {

// The decimal form of n with one sign position in front: "-" for a negative
// number, a blank otherwise.  42 gives " 42", -7 gives "-7".
Text number_text(Whole n);

// t without its leading blanks (byte 0x20 only; a TAB ends the trimming).
Text trim_left(std::string_view t);

// The number written at the start of t, after any blanks, TABs and line
// feeds, rounded half to even: decimal with an optional sign, point and
// exponent (E or D), or &H, &O, &B for other bases.  A text that does not
// start with a number gives 0, and so does an & form whose value needs more
// than 16 bits; a decimal value outside -32768..32767 raises 6.
Whole parse_number(std::string_view t);

// Whether t, after those blanks, starts with a number as parse_number reads
// one: a digit, after an optional sign or point, or an & form with a digit.
bool starts_with_number(std::string_view t);

// Where the number that parse_number reads at the start of t ends: the
// offset just past its last character (the blanks before it counted), 0
// when t does not start with a number.
std::size_t number_end(std::string_view t);

}  // namespace quarveld
