// SPDX-License-Identifier: MIT
#include "platform/LocaleText.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CodePageTable.h"

namespace plat {

namespace {

// Collation follows the Russian locale, named outright: the process locale
// (C.UTF-8 in CI) would give code-point order.
const char* const kCollationLocale = "ru";

using CaseTable = std::array<char, 256>;

// The simple case mapping of the characters the code page holds: Latin
// and Cyrillic letters, the Cyrillic ones in their three runs. It is kept
// here rather than asked of the Unicode library, so that matching names
// (every open looks up its fields) never loads that library; a test holds
// it to the library's mapping for every byte.
constexpr char32_t SimpleCase(char32_t ch, bool upper) {
  if (upper) {
    if (ch >= U'a' && ch <= U'z') return ch - 0x20;
    if (ch >= 0x0430 && ch <= 0x044F) return ch - 0x20;
    if (ch >= 0x0450 && ch <= 0x045F) return ch - 0x50;
    if (ch == 0x0491) return 0x0490;
    if (ch == 0x00B5) return 0x039C;
    return ch;
  }
  if (ch >= U'A' && ch <= U'Z') return ch + 0x20;
  if (ch >= 0x0410 && ch <= 0x042F) return ch + 0x20;
  if (ch >= 0x0400 && ch <= 0x040F) return ch + 0x50;
  if (ch == 0x0490) return 0x0491;
  return ch;
}

// Simple case mapping byte by byte; a letter whose other case has no byte in
// the code page stays as it is. Made when the program is built.
constexpr CaseTable MakeCaseTable(bool upper) {
  CaseTable table{};
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = codepage::ToUnicode(static_cast<unsigned char>(b));
    const int byte = codepage::FromUnicode(SimpleCase(ch, upper));
    table[b] = static_cast<char>(byte < 0 ? b : byte);
  }
  return table;
}

constexpr CaseTable kUpperTable = MakeCaseTable(true);
constexpr CaseTable kLowerTable = MakeCaseTable(false);

const CaseTable& UpperTable() { return kUpperTable; }

const CaseTable& LowerTable() { return kLowerTable; }

std::string MapBytes(std::string_view text, const CaseTable& table) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = table[static_cast<unsigned char>(text[i])];
  return out;
}

// The Unicode library's collation, loaded the first time a text is
// collated: a program that never collates (most opens, the tools' dumps)
// starts without it, and the library is the larger part of a start. The
// names carry the library's version, as its headers spell them.
#define VORN_ICU_NAME2(name) #name
#define VORN_ICU_NAME(name) VORN_ICU_NAME2(name)

struct TCollation {
  decltype(&::ucol_open) Open = nullptr;
  decltype(&::ucol_setStrength) SetStrength = nullptr;
  decltype(&::ucol_strcoll) Compare = nullptr;
  decltype(&::ucol_close) Close = nullptr;
  decltype(&::u_isalnum) IsAlnum = nullptr;
};

// Null members when the library cannot be loaded: texts then keep the byte
// order, as they do without collation data.
const TCollation& Collation() {
  static const TCollation collation = [] {
    TCollation loaded;
    void* common = ::dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    void* i18n = ::dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    if (common == nullptr || i18n == nullptr) return loaded;
    TCollation found;
    found.Open = reinterpret_cast<decltype(found.Open)>(::dlsym(i18n, VORN_ICU_NAME(ucol_open)));
    found.SetStrength = reinterpret_cast<decltype(found.SetStrength)>(
        ::dlsym(i18n, VORN_ICU_NAME(ucol_setStrength)));
    found.Compare =
        reinterpret_cast<decltype(found.Compare)>(::dlsym(i18n, VORN_ICU_NAME(ucol_strcoll)));
    found.Close = reinterpret_cast<decltype(found.Close)>(::dlsym(i18n, VORN_ICU_NAME(ucol_close)));
    found.IsAlnum =
        reinterpret_cast<decltype(found.IsAlnum)>(::dlsym(common, VORN_ICU_NAME(u_isalnum)));
    if (found.Open == nullptr || found.SetStrength == nullptr || found.Compare == nullptr ||
        found.Close == nullptr || found.IsAlnum == nullptr) {
      return loaded;
    }
    return found;
  }();
  return collation;
}

struct TCollatorClose {
  void operator()(UCollator* collator) const { Collation().Close(collator); }
};
using TCollator = std::unique_ptr<UCollator, TCollatorClose>;

// One collator per strength, made once: creating one costs far more than a
// comparison, and comparisons run once per record pair in a sort.
TCollator MakeCollator(UColAttributeValue strength) {
  const TCollation& collation = Collation();
  if (collation.Open == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  TCollator collator(collation.Open(kCollationLocale, &status));
  if (U_FAILURE(status) || !collator) return nullptr;
  collation.SetStrength(collator.get(), strength);
  return collator;
}

const UCollator* CaseInsensitiveCollator() {
  static const TCollator collator = MakeCollator(UCOL_SECONDARY);
  return collator.get();
}

const UCollator* CaseSensitiveCollator() {
  static const TCollator collator = MakeCollator(UCOL_TERTIARY);
  return collator.get();
}

// UTF-16 form of a short text on the stack, of a long one on the heap.
class Utf16Text {
 public:
  explicit Utf16Text(std::string_view text) : size_(static_cast<int32_t>(text.size())) {
    UChar* out = local_.data();
    if (text.size() > local_.size()) {
      heap_.resize(text.size());
      out = heap_.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i)
      out[i] = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
    data_ = out;
  }
  Utf16Text(const Utf16Text&) = delete;
  Utf16Text& operator=(const Utf16Text&) = delete;

  const UChar* Data() const { return data_; }
  int32_t Size() const { return size_; }

 private:
  std::array<UChar, 128> local_;
  std::vector<UChar> heap_;
  const UChar* data_ = nullptr;
  int32_t size_ = 0;
};

int CompareBytes(std::string_view a, std::string_view b) {
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int Collate(const UCollator* collator, std::string_view a, std::string_view b) {
  // Without collation data the byte order is the only order left.
  if (collator == nullptr) return CompareBytes(a, b);
  // Equal keys are common in sorts and searches, and need no collation.
  if (a == b) return 0;
  const Utf16Text wa(a);
  const Utf16Text wb(b);
  const UCollationResult r = Collation().Compare(collator, wa.Data(), wa.Size(), wb.Data(), wb.Size());
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string AnsiUpperCase(std::string_view text) { return MapBytes(text, UpperTable()); }

std::string AnsiLowerCase(std::string_view text) { return MapBytes(text, LowerTable()); }

bool AnsiSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const CaseTable& upper = UpperTable();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return Collate(CaseInsensitiveCollator(), a, b);
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  const int r = Collate(CaseSensitiveCollator(), a, b);
  // The collation ignores some characters (controls, the soft hyphen), so two
  // different texts can collate equal; a case-sensitive order calls only
  // identical texts equal.
  return r != 0 ? r : CompareBytes(a, b);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

namespace {

std::array<unsigned char, 256> MakePrimaryRanks() {
  std::array<unsigned char, 256> ranks{};
  const TCollator primary = MakeCollator(UCOL_PRIMARY);
  if (!primary) return ranks;
  const TCollation& collation = Collation();
  std::vector<int> bytes;
  for (int b = 1; b < 256; ++b) {
    if (collation.IsAlnum(Cp1251ToUnicode(static_cast<unsigned char>(b)))) bytes.push_back(b);
  }
  auto compare = [&](int a, int b) {
    const UChar ca = Cp1251ToUnicode(static_cast<unsigned char>(a));
    const UChar cb = Cp1251ToUnicode(static_cast<unsigned char>(b));
    return static_cast<int>(collation.Compare(primary.get(), &ca, 1, &cb, 1));
  };
  std::stable_sort(bytes.begin(), bytes.end(), [&](int a, int b) { return compare(a, b) < 0; });
  int rank = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 0 || compare(bytes[i - 1], bytes[i]) != 0) ++rank;
    // More places than a byte holds: no ranks rather than wrong ones.
    if (rank > 255) return {};
    ranks[static_cast<std::size_t>(bytes[i])] = static_cast<unsigned char>(rank);
  }
  // A case-blind match must stay within one place.
  const CaseTable& upper = UpperTable();
  const CaseTable& lower = LowerTable();
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(upper[static_cast<std::size_t>(b)]);
    const auto l = static_cast<unsigned char>(lower[static_cast<std::size_t>(b)]);
    if (ranks[static_cast<std::size_t>(b)] != ranks[u] ||
        ranks[static_cast<std::size_t>(b)] != ranks[l]) {
      return {};
    }
  }
  return ranks;
}

}  // namespace

const std::array<unsigned char, 256>& AnsiPrimaryRanks() {
  static const std::array<unsigned char, 256> ranks = MakePrimaryRanks();
  return ranks;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace plat
