// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// The longest line (and so the longest cell) the tools accept from their
// text input, without its line end: 1 MiB. A longer line is refused without
// being held in memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Reads text from a descriptor a line at a time, in pieces, so that memory
// stays within the longest line accepted whatever the size of the input.
class TLineReader {
 public:
  enum TResult : std::uint8_t { lrLine, lrTooLong, lrEnd, lrError };

  // Does not take the descriptor: the caller closes it.
  explicit TLineReader(int fd, std::size_t max_line = kMaxLineBytes);

  // The next line, without its "\n" (a "\r" before it stays, not counted
  // against the limit), valid until
  // the next call. A line past the limit gives lrTooLong once, its bytes
  // skipped up to its end; a read error gives lrError with Error() set. A
  // last line without a line end is a line; lrEnd after it.
  TResult Next(std::string_view& line);
  // The number (from 1) of the line Next gave last.
  std::int64_t LineNumber() const { return line_number_; }
  // Bytes read from the descriptor so far.
  std::int64_t BytesRead() const { return bytes_read_; }
  int Error() const { return error_; }

 private:
  // Reads more after the bytes held; false at the end or on an error.
  bool Fill();
  bool Fits(const char* start, std::size_t length) const;

  int fd_;
  std::size_t max_line_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int error_ = 0;
  std::int64_t line_number_ = 0;
  std::int64_t bytes_read_ = 0;
};

}  // namespace plat
