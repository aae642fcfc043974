// SPDX-License-Identifier: MIT
#include "platform/LineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

// A "\r" before the "\n" belongs to the line end: a line of the limit
// ending in CR LF fits.
bool TLineReader::Fits(const char* start, std::size_t length) const {
  return length <= max_line_ || (length == max_line_ + 1 && start[max_line_] == '\r');
}

TLineReader::TLineReader(int fd, std::size_t max_line)
    : fd_(fd), max_line_(max_line), buffer_(max_line + kPiece + 1) {}

bool TLineReader::Fill() {
  if (at_end_ || error_ != 0) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t room = std::min(buffer_.size() - end_, kPiece);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = errno;
      return false;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    bytes_read_ += got;
    return true;
  }
}

TLineReader::TResult TLineReader::Next(std::string_view& line) {
  std::size_t searched = begin_;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
    if (found != nullptr) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      if (!Fits(start, length)) break;
      line = std::string_view(start, length);
      begin_ += length + 1;
      ++line_number_;
      return lrLine;
    }
    if (!Fits(start, end_ - begin_)) break;
    // Fill moves the held bytes to the start: the search goes on after them.
    const std::size_t held = end_ - begin_;
    if (!Fill()) {
      if (error_ != 0) return lrError;
      if (begin_ == end_) return lrEnd;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      ++line_number_;
      return lrLine;
    }
    searched = begin_ + held;
  }
  // Too long: its bytes are dropped up to its line end, never held whole.
  ++line_number_;
  for (;;) {
    const void* found = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
    if (found != nullptr) {
      begin_ = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) + 1;
      return lrTooLong;
    }
    begin_ = end_;
    if (!Fill()) return error_ != 0 ? lrError : lrTooLong;
  }
}

}  // namespace plat
