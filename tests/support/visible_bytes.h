// Test support: bytes made readable in failure messages.
#pragma once

#include <string>
#include <string_view>

namespace quarveld::test {

// `bytes` with ESC as "\e" and every other control byte, DEL and every byte
// from 0x80 as "\xNN"; line feeds and printable ASCII stay as they are.
std::string visible(std::string_view bytes);

}  // namespace quarveld::test
