// SPDX-License-Identifier: MIT
#include "tools/IlvarText.h"

#include <cstdint>
#include <cstdio>

#include "platform/CodePage.h"

namespace ilvar::tool {

namespace {

// One character of a cell, with the characters that would end the cell or
// the row, and the escape character itself, written as escapes.
void AppendEscaped(char ch, std::string& cell) {
  // Carriage return needs an escape as well, since the line readers drop one at the end of a line
  // and a value ending in it would lose it.
  switch (ch) {
    case '\t':
      cell += "\\t";
      break;
    case '\n':
      cell += "\\n";
      break;
    case '\r':
      cell += "\\r";
      break;
    case '\\':
      cell += "\\\\";
      break;
    default:
      cell += ch;
  }
}

}  // namespace

std::string EscapeCell(std::string_view text) {
  std::string cell;
  cell.reserve(text.size());
  // Going byte by byte cannot split a UTF-8 character: the bytes of a longer character are all
  // 0x80 or above and so never match an escaped one.
  for (const char ch : text) AppendEscaped(ch, cell);
  return cell;
}

void AppendCp1251Cell(std::string_view cp1251, std::string& cell) {
  for (const char ch : cp1251) {
    const auto byte = static_cast<unsigned char>(ch);
    // Byte 0xCC is U+041C and becomes the two bytes D0 9C; byte 0xB9 is U+2116 and becomes the
    // three bytes E2 84 96. A char16_t never needs more than three here.
    if (byte >= 0x80) {
      const char16_t unicode = plat::Cp1251ToUnicode(byte);
      if (unicode < 0x800) {
        cell += static_cast<char>(0xC0 | (unicode >> 6));
      } else {
        cell += static_cast<char>(0xE0 | (unicode >> 12));
        cell += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
      }
      cell += static_cast<char>(0x80 | (unicode & 0x3F));
      continue;
    }
    AppendEscaped(ch, cell);
  }
}

std::string UnescapeCell(std::string_view cell) {
  std::string text;
  text.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char ch = cell[i];
    // A backslash in last place has no partner to look at, so it is kept and cell[i + 1] is never
    // read past the end.
    if (ch != '\\' || i + 1 == cell.size()) {
      text += ch;
      continue;
    }
    switch (cell[i + 1]) {
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        // Not one of ours: the backslash is an ordinary character.
        text += ch;
        // Continues the for loop, not the switch, and so passes over the extra step below: the
        // character after the backslash is then read on its own.
        continue;
    }
    // Steps over the second character of the escape. Without it, an escaped backslash followed by
    // "t" would be read again from its second backslash and yield a tab.
    ++i;
  }
  return text;
}

std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A plain char may be negative, which would make a wrong index into kDigits.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    hex[2 * i] = kDigits[byte >> 4];
    hex[2 * i + 1] = kDigits[byte & 15];
  }
  return hex;
}

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

// `bytes` is cleared first, so `hex` must not be a view of it. After a false result it may hold
// the part converted so far: "414g" leaves "A". An empty text gives true and no bytes.
bool BytesOfHex(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

bool Utf8ToCp1251Exact(std::string_view text, std::string& cp1251, std::string& reason) {
  cp1251.clear();
  cp1251.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      cp1251 += static_cast<char>(lead);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t ch = 0;
    // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upwards
    // would pass U+10FFFF, so these fall through to the error.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      ch = lead & 0x07;
    } else {
      reason = "malformed UTF-8";
      return false;
    }
    // The last continuation byte sits at i + extra, which must still be inside the text; this
    // check lets the loop below read without its own.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
      reason = "malformed UTF-8";
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        reason = "malformed UTF-8";
        return false;
      }
      // Each continuation byte adds six bits: D0 leaves 0x10, and 9C makes it 0x41C.
      ch = (ch << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && ch < 0x800) || (extra == 3 && (ch < 0x10000 || ch > 0x10FFFF)) ||
        (ch >= 0xD800 && ch <= 0xDFFF)) {
      reason = "malformed UTF-8";
      return false;
    }
    const int byte = plat::UnicodeToCp1251(ch);
    if (byte < 0) {
      // The longest result, "U+10FFFF", takes nine bytes with its NUL.
      char code[16];
      std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(ch));
      reason = std::string("the character \"") +
               std::string(text.substr(i, static_cast<std::size_t>(extra) + 1)) + "\" (" + code +
               ") has no Windows-1251 byte";
      return false;
    }
    cp1251 += static_cast<char>(byte);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  SplitCells(line, cells);
  return cells;
}

// Clearing keeps the list's room for the next line. The cells are views into `line`, whose bytes
// must outlive them. There is one cell more than there are tabs, so an empty line gives one empty
// cell.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      cells.push_back(line.substr(start));
      return;
    }
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Taken before `end` is replaced, so that a last line without "\n" ends the loop instead of
    // stepping past the text.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::size_t CharacterColumn(std::string_view utf8, std::size_t offset) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx and are not counted. In "М\tx" the tab is at byte
    // 2, but only one character precedes it, so its column is 2.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

}  // namespace ilvar::tool
