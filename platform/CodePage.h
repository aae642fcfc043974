// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Windows-1251 <-> UTF-8. Every one of the 256 bytes maps to one character
// and back unchanged; the code page leaves byte 0x98 undefined, and it maps
// to U+0098 (a C1 control) so that it too survives the round trip. A
// character that has no Windows-1251 byte, and a malformed UTF-8 sequence,
// becomes "?".
std::string Cp1251ToUtf8(const std::string& text);
std::string Utf8ToCp1251(const std::string& text);

// Where Utf8ToCp1251 would first put a "?" for something other than a "?":
// the byte offset of the first character Windows-1251 lacks (or of a
// malformed sequence) in a UTF-8 text, or std::string::npos when the text
// converts whole and comes back unchanged through Cp1251ToUtf8.
std::size_t FirstUnmappableUtf8(const std::string& text);

// A UTF-8 value as a message quotes it: in single quotes, and past 64
// characters only the first 64 followed by "…", never a character cut in
// half, so that a refused value of a megabyte does not make a message of a
// megabyte.
std::string QuotedUtf8(std::string_view utf8);

// The character of one Windows-1251 byte (always in the Basic Multilingual Plane).
char16_t Cp1251ToUnicode(unsigned char byte);
// The Windows-1251 byte of a character, or -1 when the code page has none.
int UnicodeToCp1251(char32_t ch);

}  // namespace plat
