// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The grade table both benchmarks of the engine beside SQLite measure: the
// same rows for the same count, whichever program makes them, and the
// record counts they are given.
namespace bench {

// The counts of --sizes ("10000,100000"); empty when one is not a count
// of at least 1.
inline std::vector<int> ParseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const int value = std::atoi(text.substr(start, end - start).c_str());
    if (value < 1) return {};
    sizes.push_back(value);
    start = end + 1;
  }
  return sizes;
}

struct TGrade {
  std::string MS;  // Windows-1251 bytes
  double KOEF;
};

// Grade names of 4 to 20 characters, Latin and Cyrillic letters of both
// cases and digits, and densities with a fraction.
inline std::vector<TGrade> MakeGrades(int count) {
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
  for (char c = 'a'; c <= 'z'; ++c) alphabet += c;
  for (char c = '0'; c <= '9'; ++c) alphabet += c;
  for (int b = 0xC0; b <= 0xFF; ++b) alphabet += static_cast<char>(b);
  std::mt19937_64 random(20261219);
  std::uniform_int_distribution<int> length(4, 20);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_real_distribution<double> density(7000.0, 9000.0);
  std::vector<TGrade> grades(static_cast<std::size_t>(count));
  for (TGrade& grade : grades) {
    const int n = length(random);
    grade.MS.resize(static_cast<std::size_t>(n));
    for (char& c : grade.MS) c = alphabet[letter(random)];
    grade.KOEF = density(random);
  }
  return grades;
}

}  // namespace bench
