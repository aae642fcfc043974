// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ilvar {

// Bounds-checked reading of a table buffer held in memory. A read that does
// not fit fails and leaves the position where it was.
class TIlvarBufferReader {
 public:
  TIlvarBufferReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return size_ - position_; }
  const std::uint8_t* Here() const { return data_ + position_; }

  bool Read(void* target, std::size_t count) {
    if (count > Remaining()) return false;
    if (count > 0) std::memcpy(target, data_ + position_, count);
    position_ += count;
    return true;
  }
  template <typename T>
  bool ReadValue(T& value) {
    return Read(&value, sizeof(T));
  }
  bool Skip(std::size_t count) {
    if (count > Remaining()) return false;
    position_ += count;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace ilvar
