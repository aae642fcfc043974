/*
 * Compares field names by folding both to capitals byte by byte, so neither is copied or changed.
 */
#include "dataset/FieldNames.h"

namespace ds {
namespace {

unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  // In Windows-1251 these small letters lie 0x20 above their capitals, so 0xE0 becomes 0xC0; ё
  // lies outside that run.
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);  // а..я -> А..Я
  if (c == 0xB8) return 0xA8;                                  // ё -> Ё
  return c;
}

}  // namespace

bool SameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace ds
