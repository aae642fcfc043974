// SPDX-License-Identifier: MIT
#include "platform/ProgramInfo.h"

#include <cstdlib>
#include <cstring>

namespace plat {

// Puts together a program's version text, its licence line in Russian or English as the
// environment's locale variables decide.
const char* ProgramVersion() { return VORN_VERSION; }

bool RussianLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    // Returns at the first non-empty value, so LC_ALL=C beats LANG=ru_RU; value[2] is read only
    // after "ru" matched, at worst the terminator.
    return std::strncmp(value, "ru", 2) == 0 &&
           (value[2] == '\0' || value[2] == '_' || value[2] == '.' || value[2] == '@');
  }
  return false;
}

// `program` must not be null: a std::string is built from it.
std::string VersionText(const char* program) {
  std::string text = std::string(program) + " (VORN) " + ProgramVersion() + "\n";
  text += "Copyright (c) 2026-2027 the VORN authors\n";
  text += RussianLocale()
              ? "Свободная программа на условиях лицензии MIT; без каких-либо гарантий.\n"
              : "Free software under the MIT licence; there is NO WARRANTY.\n";
  return text;
}

}  // namespace plat
