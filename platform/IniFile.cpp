// SPDX-License-Identifier: MIT
#include "platform/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/LocaleText.h"

namespace plat {

namespace {

// The file as lines, without their line ends: views into the bytes read,
// or into the lines written since, so that a large file is held once.
struct TProfileText {
  std::string bytes;
  std::deque<std::string> written;
  std::vector<std::string_view> lines;
  TProfileText() = default;
  // The views point into the text's own strings: it is never copied or
  // moved.
  TProfileText(const TProfileText&) = delete;
  TProfileText& operator=(const TProfileText&) = delete;
  // Keeps a line written and returns the view of it.
  std::string_view Keep(std::string line) {
    written.push_back(std::move(line));
    return written.back();
  }
  std::string eol = "\n";  // the file's own line end, kept when it is rewritten
};

// Blank lines, ";" comments and text without "=" are lkOther: lookups pass over them, yet they
// stay in the line list and are written back.
enum TLineKind : std::uint8_t { lkOther, lkSection, lkKey };

struct TLine {
  TLineKind kind = lkOther;
  std::string name;   // section or key
  std::string value;  // key lines only
};

std::string_view TrimView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Trim(const std::string& text) { return std::string(TrimView(text)); }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiSameName(a, b);
}

// A line as views into its text: a lookup parses every line of the file,
// so it makes no copies.
struct TLineView {
  TLineKind kind = lkOther;
  std::string_view name;
  std::string_view value;
};

TLineView ParseLineView(std::string_view raw) {
  TLineView line;
  const std::string_view text = TrimView(raw);
  if (text.empty() || text[0] == ';') return line;
  if (text[0] == '[') {
    const std::size_t close = text.find(']');
    line.kind = lkSection;
    line.name = TrimView(text.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                          : close - 1));
    return line;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = lkKey;
  line.name = TrimView(text.substr(0, equals));
  line.value = TrimView(text.substr(equals + 1));
  return line;
}

TLine ParseLine(std::string_view raw) {
  const TLineView view = ParseLineView(raw);
  return {view.kind, std::string(view.name), std::string(view.value)};
}

// Reads the file; a missing file is an empty one. False with a reason when
// the file exists but cannot be read.
bool LoadProfile(const std::string& path, TProfileText& out, std::string& message) {
  out.bytes.clear();
  out.written.clear();
  out.lines.clear();
  out.eol = "\n";
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    message = Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno));
    return false;
  }
  std::string& bytes = out.bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      message = Format("Cannot read file \"%s\". %s", path.c_str(), std::strerror(errno));
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.remove_suffix(1);
    if (first && end < bytes.size()) out.eol = crlf ? "\r\n" : "\n";
    first = false;
    out.lines.push_back(line);
    start = end + 1;
  }
  return true;
}

// Index of the line holding the key, or -1; `section_line` gets the index of
// the first header of the section, or -1.
long FindKey(const TProfileText& text, const std::string& section, const std::string& key,
             long& section_line) {
  section_line = -1;
  bool inside = false;
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    const TLineView line = ParseLineView(text.lines[i]);
    if (line.kind == lkSection) {
      inside = SameName(line.name, section);
      if (inside && section_line < 0) section_line = static_cast<long>(i);
    } else if (inside && line.kind == lkKey && SameName(line.name, key)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

bool ValueIn(const TProfileText& text, const std::string& section, const std::string& key,
             std::string& value) {
  long section_line = -1;
  const long at = FindKey(text, Trim(section), Trim(key), section_line);
  if (at < 0) return false;
  value = ParseLine(text.lines[static_cast<std::size_t>(at)]).value;
  return true;
}

// Leaves value untouched when it returns false. A key present with nothing after "=" returns true
// with an empty value, so callers do not use their default for it.
bool ReadValue(const std::string& path, const std::string& section, const std::string& key,
               std::string& value) {
  TProfileText text;
  std::string message;
  if (!LoadProfile(path, text, message)) return false;
  long section_line = -1;
  const long at = FindKey(text, Trim(section), Trim(key), section_line);
  if (at < 0) return false;
  value = ParseLine(text.lines[static_cast<std::size_t>(at)]).value;
  return true;
}

// Treats bytes as a set of single characters, not as a substring to look for.
bool HasAny(const std::string& text, const char* bytes) {
  return text.find_first_of(bytes) != std::string::npos;
}

// Decimal with an optional sign, or hexadecimal after "0x"/"0X" (up to eight
// digits, taken as the 32-bit pattern so that 0xFFFFFFFF is -1).
bool ParseProfileInteger(const std::string& text, int& out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Ten characters are the prefix plus eight digits, the most that fit 32 bits without losing
    // the top ones.
    if (text.size() > 10) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      // "0x1F" goes from 1 to 1 * 16 + 15 = 31.
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    out = static_cast<int>(value);
    return true;
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps long inputs from overflowing value. The limit is one above INT_MAX so
    // that the digits of -2147483648 get through; the range check after the sign is applied
    // rejects +2147483648.
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int>(value);
  return true;
}

// Checks the names and the value, then sets the key in the text: the
// line of the key, a new line at the end of its section, or a new section
// at the end. False with the reason when they would not read back.
bool SetKey(TProfileText& text, const std::string& section, const std::string& key,
            const std::string& value, std::string& message) {
  const std::string section_name = Trim(section);
  const std::string key_name = Trim(key);
  // A line break, or a bracket or equals sign in a name, would write a line
  // that reads back as a different section or key.
  if (section_name.empty() || HasAny(section_name, "]\r\n")) {
    message = Format("Invalid section name \"%s\"", section.c_str());
    return false;
  }
  if (key_name.empty() || HasAny(key_name, "=\r\n") || key_name[0] == ';' || key_name[0] == '[') {
    message = Format("Invalid key name \"%s\"", key.c_str());
    return false;
  }
  if (HasAny(value, "\r\n")) {
    message = Format("Invalid value for key \"%s\"", key.c_str());
    return false;
  }
  long section_line = -1;
  const long at = FindKey(text, section_name, key_name, section_line);
  if (at >= 0) {
    const std::string spelled = ParseLine(text.lines[static_cast<std::size_t>(at)]).name;
    text.lines[static_cast<std::size_t>(at)] = text.Keep(spelled + "=" + value);
  } else if (section_line >= 0) {
    // After the section's last non-blank line, so blank lines between
    // sections stay where they are.
    std::size_t insert = static_cast<std::size_t>(section_line) + 1;
    for (std::size_t i = insert; i < text.lines.size(); ++i) {
      if (ParseLineView(text.lines[i]).kind == lkSection) break;
      if (!TrimView(text.lines[i]).empty()) insert = i + 1;
    }
    text.lines.insert(text.lines.begin() + static_cast<long>(insert),
                      text.Keep(key_name + "=" + value));
  } else {
    if (!text.lines.empty() && !TrimView(text.lines.back()).empty()) text.lines.emplace_back();
    text.lines.push_back(text.Keep("[" + section_name + "]"));
    text.lines.push_back(text.Keep(key_name + "=" + value));
  }
  return true;
}

// Writes the text whole through a temporary renamed over the file, in
// pieces of a megabyte: a large file is never copied whole once more.
bool WriteProfile(const std::string& path, const TProfileText& text, std::string& message) {
  TReplacementFile file;
  if (!file.Open(path, message)) return false;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string piece;
  piece.reserve(kPiece + 256);
  for (const std::string_view line : text.lines) {
    piece.append(line).append(text.eol);
    if (piece.size() >= kPiece) {
      file.Write(piece.data(), piece.size());
      piece.clear();
    }
  }
  file.Write(piece.data(), piece.size());
  return file.Commit(message);
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
  std::string value;
  return ReadValue(path_, section, key, value) ? value : default_value;
}

// Text that is not wholly a number, such as "12px", gives the default just as an absent key does.
int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int default_value) const {
  std::string text;
  int value = 0;
  if (!ReadValue(path_, section, key, text) || !ParseProfileInteger(text, value))
    return default_value;
  return value;
}

// Any non-zero number is true. Words such as "True" do not parse as integers and give the default,
// which is why WriteBool stores 1 or 0.
bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value, std::string& message) {
  // A file that exists but cannot be read is not overwritten: its other
  // sections would be lost. Every failure to write gives the one text that
  // names the file.
  const std::string write_error = Format("Unable to write to %s", path_.c_str());
  TProfileText text;
  if (!LoadProfile(path_, text, message)) {
    // The names are checked first all the same.
    TProfileText empty;
    if (!SetKey(empty, section, key, value, message)) return false;
    message = write_error;
    return false;
  }
  if (!SetKey(text, section, key, value, message)) return false;
  if (WriteProfile(path_, text, message)) return true;
  message = write_error;
  return false;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value,
                            std::string& message) {
  return WriteString(section, key, std::to_string(value), message);
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value,
                         std::string& message) {
  return WriteString(section, key, value ? "1" : "0", message);
}

bool TIniFile::SectionExists(const std::string& section) const {
  TProfileText text;
  std::string message;
  if (!LoadProfile(path_, text, message)) return false;
  long section_line = -1;
  // Only section_line matters here. A line such as "=x" can match the empty key and end the search
  // early, but by then the header has been recorded.
  FindKey(text, Trim(section), std::string(), section_line);
  return section_line >= 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  TProfileText text;
  std::string message;
  if (!LoadProfile(path_, text, message)) return keys;
  const std::string name = Trim(section);
  bool inside = false;
  for (const std::string_view raw : text.lines) {
    const TLineView line = ParseLineView(raw);
    if (line.kind == lkSection) {
      inside = SameName(line.name, name);
    } else if (inside && line.kind == lkKey && !line.name.empty()) {
      bool seen = false;
      for (const std::string& key : keys) seen = seen || SameName(key, line.name);
      if (!seen) keys.emplace_back(line.name);
    }
  }
  return keys;
}

struct TMemIniFile::TText {
  TProfileText Profile;
};

TMemIniFile::TMemIniFile(std::string path)
    : path_(std::move(path)), text_(std::make_unique<TText>()) {
  std::string message;
  readable_ = LoadProfile(path_, text_->Profile, message);
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& default_value) const {
  std::string value;
  return ValueIn(text_->Profile, section, key, value) ? value : default_value;
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                             int default_value) const {
  std::string text;
  int value = 0;
  if (!ValueIn(text_->Profile, section, key, text) || !ParseProfileInteger(text, value))
    return default_value;
  return value;
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key,
                           bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value, std::string& message) {
  if (!SetKey(text_->Profile, section, key, value, message)) return false;
  changed_ = true;
  return true;
}

bool TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int value,
                               std::string& message) {
  return WriteString(section, key, std::to_string(value), message);
}

bool TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value,
                            std::string& message) {
  return WriteString(section, key, value ? "1" : "0", message);
}

bool TMemIniFile::UpdateFile(std::string& message) {
  message.clear();
  if (!changed_) return true;
  // A file that could not be read is not replaced by the keys written here:
  // its other sections would be lost.
  if (readable_) {
    if (WriteProfile(path_, text_->Profile, message)) {
      changed_ = false;
      return true;
    }
  }
  message = Format("Unable to write to %s", path_.c_str());
  return false;
}

}  // namespace plat
