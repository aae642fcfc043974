// SPDX-License-Identifier: MIT
#include "dbwidgets/QtText.h"

#include "platform/CodePage.h"

namespace dbw {

// Converts between Windows-1251 bytes and Qt text, one byte to one UTF-16 unit, either whole or
// not at all, or by dropping what does not fit.
QString ToQt(const std::string& cp1251) {
  QString text(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
  QChar* out = text.data();
  // The byte is read as unsigned, so codes above 127 do not turn negative.
  for (unsigned char byte : cp1251) *out++ = QChar(plat::Cp1251ToUnicode(byte));
  return text;
}

bool FromQt(const QString& text, std::string& out) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar ch : text) {
    // A surrogate half never maps: the code page holds only BMP characters.
    const int byte = ch.isSurrogate() ? -1 : plat::UnicodeToCp1251(ch.unicode());
    if (byte < 0) return false;
    bytes.push_back(static_cast<char>(byte));
  }
  out = std::move(bytes);
  return true;
}

// Applies the same test as FromQt, so a text that went through here converts.
QString KeepCp1251(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (QChar ch : text)
    if (!ch.isSurrogate() && plat::UnicodeToCp1251(ch.unicode()) >= 0) kept.append(ch);
  return kept;
}

}  // namespace dbw
