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

// A byte as DOS upper-cases it for a name under country 437: a to z become
// A to Z, and each accented small letter its capital where the character
// set has one (é 0x82 becomes É 0x90), else its plain capital (â 0x83
// becomes A).  Every other byte stays.  Names that fold alike name one file.
unsigned char dos_upper(unsigned char byte);

// `name` with every byte upper-cased as dos_upper does.
std::string dos_upper(std::string_view name);

}  // namespace quarveld
