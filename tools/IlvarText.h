// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ilvar::tool {

// The cell forms of the ilvar tool's tab-separated files.

// A text with tab, line feed, carriage return and backslash written as "\t",
// "\n", "\r" and "\\", so that a cell never holds a separator.
std::string EscapeCell(std::string_view text);
// Appends a Windows-1251 text to `cell` as UTF-8, escaped as EscapeCell
// does, without a copy between.
void AppendCp1251Cell(std::string_view cp1251, std::string& cell);
// The reverse of EscapeCell; a backslash before any other character, and a
// backslash at the end, stand for themselves.
std::string UnescapeCell(std::string_view cell);

// The number (from 1) of the character of a UTF-8 text that starts at byte
// `offset`.
std::size_t CharacterColumn(std::string_view utf8, std::size_t offset);

// Bytes as lowercase hexadecimal digits, two per byte.
std::string HexOf(std::string_view bytes);
// The bytes of a text of hexadecimal digits (either case); false when the
// text has an odd length or a character that is no hexadecimal digit.
bool BytesOfHex(std::string_view hex, std::string& bytes);

// UTF-8 to Windows-1251 that refuses instead of guessing: false, with the
// first character that the code page has no byte for (or "malformed UTF-8")
// in `reason`, when the text does not fit.
bool Utf8ToCp1251Exact(std::string_view text, std::string& cp1251, std::string& reason);

// The cells of one line, split at every tab.
std::vector<std::string_view> SplitCells(std::string_view line);
// The same into a list the caller keeps from line to line.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells);

// Splits a whole text into lines at "\n", each without its "\r\n" or "\n";
// an empty text after the last line end is not a line, and neither are
// empty lines at the very end. A UTF-8 byte-order mark at the start is
// dropped.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace ilvar::tool
