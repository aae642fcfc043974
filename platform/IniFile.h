#pragma once

#include <string>
#include <vector>

namespace plat {

// A profile (INI) file: "[Section]" lines and "Key=Value" lines. Sections and
// keys are matched without regard to ASCII case; values are kept as the bytes
// given. Writing a key rewrites the whole file, keeping every other section and
// key, through a temporary file renamed over the old one.
class TIniFile {
 public:
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Decimal, or hexadecimal after "0x"; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;

  // False with a reason in `message` when the file cannot be written.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                   std::string& message);
  bool WriteInteger(const std::string& section, const std::string& key, int value,
                    std::string& message);
  bool WriteBool(const std::string& section, const std::string& key, bool value,
                 std::string& message);

  bool SectionExists(const std::string& section) const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // its keys

 private:
  std::string path_;
};

}  // namespace plat
