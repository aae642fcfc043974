// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>

namespace dbw {

// The one crossing between the Windows-1251 texts below the Qt layers and
// Qt's Unicode strings: each byte maps to exactly one character, so every
// byte string comes back unchanged from ToQt then FromQt.
QString ToQt(const std::string& cp1251);

// Converts to Windows-1251. Returns false, and leaves `out` untouched, when
// the text holds a character the code page has no byte for.
bool FromQt(const QString& text, std::string& out);

// The characters of `text` that Windows-1251 cannot carry dropped; for
// input that must stay within the code page as the user types.
QString KeepCp1251(const QString& text);

}  // namespace dbw
