#pragma once

#include <string>

namespace plat {

// Windows-1251 <-> UTF-8. Every one of the 256 bytes maps to one character
// and back unchanged (the one byte the code page leaves undefined included);
// a character that has no Windows-1251 byte becomes "?".
std::string Cp1251ToUtf8(const std::string& text);
std::string Utf8ToCp1251(const std::string& text);

}  // namespace plat
