#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Stream.h"

namespace ilvar {

// The growing byte image of a table buffer while it is written: either its
// own block, which it does not zero, or the memory of a memory stream from
// the stream's position on, so that a table goes into a stream without a
// second copy. Every byte is touched once.
class TIlvarImage {
 public:
  explicit TIlvarImage(std::size_t capacity) { Grow(capacity < 64 ? 64 : capacity); }
  TIlvarImage(plat::TMemoryStream& stream, std::size_t capacity)
      : stream_(&stream), base_(static_cast<std::size_t>(stream.Position())) {
    Grow(capacity < 64 ? 64 : capacity);
  }

  std::uint8_t* Data() { return stream_ != nullptr ? stream_->Memory() + base_ : own_.get(); }
  std::size_t Size() const { return size_; }

  void Append(const void* bytes, std::size_t count) {
    if (count == 0) return;
    Ensure(count);
    std::memcpy(Data() + size_, bytes, count);
    size_ += count;
  }
  void AppendZeros(std::size_t count) {
    Ensure(count);
    std::memset(Data() + size_, 0, count);
    size_ += count;
  }

  // Room for `count` more bytes at the end; Commit says how many of them
  // were written.
  std::uint8_t* Room(std::size_t count) {
    Ensure(count);
    return Data() + size_;
  }
  void Commit(std::size_t count) { size_ += count; }

  // Ends a stream image: the stream keeps what it held beyond the image,
  // drops the unused room, and is left positioned after the image. When
  // `keep` is false the stream gets back its earlier size.
  void FinishStream(bool keep, std::int64_t old_size) {
    if (stream_ == nullptr) return;
    const std::int64_t end = static_cast<std::int64_t>(base_ + (keep ? size_ : 0));
    stream_->SetSize(end > old_size ? end : old_size);
    stream_->SetPosition(end);
  }

 private:
  void Ensure(std::size_t count) {
    if (count > capacity_ - size_) {
      Grow(capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count);
    }
  }
  void Grow(std::size_t capacity) {
    if (stream_ != nullptr) {
      const std::int64_t wanted = static_cast<std::int64_t>(base_ + capacity);
      if (stream_->Size() < wanted) stream_->SetSize(wanted);
    } else {
      std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[capacity]);
      if (size_ > 0) std::memcpy(larger.get(), own_.get(), size_);
      own_ = std::move(larger);
    }
    capacity_ = capacity;
  }

  plat::TMemoryStream* stream_ = nullptr;
  std::size_t base_ = 0;
  std::unique_ptr<std::uint8_t[]> own_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace ilvar
