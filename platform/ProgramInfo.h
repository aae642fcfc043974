// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace plat {

// The project's version, the one number of the top-level CMakeLists.txt.
const char* ProgramVersion();

// True when the user's locale asks for Russian messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty names a Russian
// locale ("ru", "ru_RU.UTF-8", "ru_UA@..."). Anything else, no locale
// included, gives English.
bool RussianLocale();

// What `PROGRAM --version` prints: the program, the version, the copyright
// and the licence, in the user's language.
std::string VersionText(const char* program);

}  // namespace plat
