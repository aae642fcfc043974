// SPDX-License-Identifier: MIT
#pragma once
// What the integer, number and date texts of platform/Format.h share; not
// for use outside them.

#include <string>

#include "platform/Errors.h"

namespace plat::format_detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

[[noreturn]] inline void ConvertError(const char* format, const std::string& text) {
  throw EConvertError(Format(format, text.c_str()));
}

}  // namespace plat::format_detail
