// SPDX-License-Identifier: MIT
#include "platform/CodePage.h"

#include "platform/CodePageTable.h"

namespace plat {

namespace {

// Converts text between Windows-1251 and UTF-8, one character at a time by way of its Unicode code
// point. The code page table supplies the mapping, while the helpers here only pack and unpack
// UTF-8 bytes. Encoding stops at three bytes because its input comes from a char16_t. Utf8ToCp1251
// and FirstUnmappableUtf8 share one decoder and one lookup, so they agree on what cannot be
// converted.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    // Four, six and six bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i], advancing i. A malformed sequence
// (stray continuation byte, truncated, overlong, surrogate, beyond U+10FFFF)
// consumes one byte and gives -1.
long DecodeUtf8(const std::string& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  ++i;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t ch = 0;
  char32_t min = 0;
  // Starting at C2 leaves out C0 and C1, which could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, ch = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, ch = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, ch = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // i is already past the lead byte, so the subtraction cannot wrap, and the loop below stays
  // inside the text.
  if (text.size() - i < static_cast<std::size_t>(extra)) return -1;
  for (int k = 0; k < extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms the lead byte allows: E0 80 80 decodes to 0, below 0x800.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
  // Only a whole character moves i further; after a failure, decoding resumes at the byte behind
  // the lead, so E2 41 gives "?" and then "A".
  i += extra;
  return static_cast<long>(ch);
}

}  // namespace

char16_t Cp1251ToUnicode(unsigned char byte) { return codepage::ToUnicode(byte); }

int UnicodeToCp1251(char32_t ch) { return codepage::FromUnicode(ch); }

std::string Cp1251ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::size_t FirstUnmappableUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const long ch = DecodeUtf8(text, i);
    // A literal "?" has its own byte and is not reported.
    if (ch < 0 || UnicodeToCp1251(static_cast<char32_t>(ch)) < 0) return at;
  }
  return std::string::npos;
}

std::string Utf8ToCp1251(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const long ch = DecodeUtf8(text, i);
    const int byte = ch < 0 ? -1 : UnicodeToCp1251(static_cast<char32_t>(ch));
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

std::string QuotedUtf8(std::string_view utf8) {
  constexpr std::size_t kShown = 64;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    // The cut comes at the start of the 65th character, so a text of exactly 64 is quoted whole.
    if (characters++ == kShown) return "'" + std::string(utf8.substr(0, i)) + "\xE2\x80\xA6'";
  }
  return "'" + std::string(utf8) + "'";
}

}  // namespace plat
