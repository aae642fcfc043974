// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {

// A profile (INI) file: "[Section]" lines and "Key=Value" lines; lines
// beginning ";" are comments. Sections and keys are matched without regard to
// letter case (Cyrillic included); values are kept as the bytes given, less
// blanks around them, as hand-edited files have them. The file is read anew
// on every read, and a missing file reads as empty. Writing a key rewrites the
// whole file, keeping every other line, section and key and the file's line
// ends, through a temporary file renamed over the old one.
class TIniFile {
 public:
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Decimal with an optional sign, or hexadecimal after "0x" or "0X" (at most
  // eight digits, taken as a 32-bit pattern); anything else, a decimal out of
  // the int range included, gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int default_value) const;
  // An integer, non-zero for true; written as "1" and "0".
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;

  // False with "Unable to write to %s" (the file name) in `message` when the
  // file cannot be read or written (the old file then stays as it was), and
  // with a reason for a name or value that would not read back: a line break
  // anywhere, "]" in a section, "=" in a key, an empty name.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                   std::string& message);
  bool WriteInteger(const std::string& section, const std::string& key, int value,
                    std::string& message);
  bool WriteBool(const std::string& section, const std::string& key, bool value,
                 std::string& message);

  // The section has a header line in the file, with or without keys.
  bool SectionExists(const std::string& section) const;
  // The section's keys in file order, each once, spelled as in the file.
  std::vector<std::string> ReadSection(const std::string& section) const;

 private:
  std::string path_;
};

// The same profile file read once into memory and written back once, whole:
// reads and writes of keys work on the copy, so that a program reads its
// settings at start and writes them at close without reading the file for
// every key, and a file is never left with some keys written and others
// not. Names, values and texts are those of TIniFile.
class TMemIniFile {
 public:
  // Reads the file; a missing file reads as empty, one that exists but
  // cannot be read as empty too, and is then never written.
  explicit TMemIniFile(std::string path);
  ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  int ReadInteger(const std::string& section, const std::string& key, int default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;

  // In memory only; false with the reason for a name or value that would
  // not read back, as TIniFile gives it.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                   std::string& message);
  bool WriteInteger(const std::string& section, const std::string& key, int value,
                    std::string& message);
  bool WriteBool(const std::string& section, const std::string& key, bool value,
                 std::string& message);

  // Writes the whole text when a write changed it, through a temporary file
  // renamed over the old one. False with "Unable to write to %s" when the
  // file could not be read at the start or cannot be written now; the old
  // file then stays as it was.
  bool UpdateFile(std::string& message);

 private:
  struct TText;
  std::string path_;
  std::unique_ptr<TText> text_;
  bool readable_ = true;
  bool changed_ = false;
};

}  // namespace plat
