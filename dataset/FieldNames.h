#pragma once

#include <string_view>

namespace ds {

// Field names compare without regard to the case of Latin and Windows-1251
// Cyrillic letters. Done here, byte by byte, because it runs on every field
// lookup by name and must not depend on a collator.
bool SameFieldName(std::string_view a, std::string_view b);

}  // namespace ds
