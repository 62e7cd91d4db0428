// The PC character set (code page 437) as UTF-8.
//
// Listing bytes and paths are shown as the glyphs a PC screen would show, so
// that no byte of a listing can act as a terminal control sequence: control
// bytes become their PC symbols (smileys, arrows, musical notes).
#pragma once

#include <string>
#include <string_view>

namespace quarveld {

// The UTF-8 form of one byte's glyph.
std::string_view cp437_glyph(unsigned char byte);

// Appends the glyphs of every byte of `bytes` to `out`.
void append_cp437(std::string& out, std::string_view bytes);

}  // namespace quarveld
