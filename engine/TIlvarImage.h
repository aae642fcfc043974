// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/Fault.h"
#include "platform/FileUtil.h"
#include "platform/Stream.h"

namespace ilvar {

// The growing byte image of a table buffer while it is written: either its
// own block, which it does not zero, or the memory of a memory stream from
// the stream's position on, so that a table goes into a stream without a
// second copy, or a file written in pieces, so that a large table needs
// neither an image of its own size nor the faults of fresh memory for it.
// Every byte is touched once.
//
// Offsets (Size, At, Patch) count from the start of the image in every
// kind. A file image hands its bytes to the file at a record boundary
// (StartRecord) once a piece is full, so the bytes of the record being
// written stay in memory; bytes already handed over are changed with Patch.
class TIlvarImage {
 public:
  TIlvarImage() : TIlvarImage(std::size_t{64}) {}
  explicit TIlvarImage(std::size_t capacity) { Grow(capacity < 64 ? 64 : capacity); }
  TIlvarImage(plat::TMemoryStream& stream, std::size_t capacity)
      : stream_(&stream), base_(static_cast<std::size_t>(stream.Position())) {
    Grow(capacity < 64 ? 64 : capacity);
  }
  // Pieces of about `piece` bytes go to `file`, which reports a failed write
  // when committed.
  TIlvarImage(plat::TReplacementFile& file, std::size_t piece)
      : file_(&file), piece_(piece < 64 ? 64 : piece) {
    Grow(piece_ + piece_ / 8);
  }

  // The bytes not yet handed to a file: all of them for the other kinds.
  std::uint8_t* Data() { return stream_ != nullptr ? stream_->Memory() + base_ : own_.get(); }
  std::size_t Size() const { return handed_ + size_; }
  // The byte at `offset`, which must not have been handed to the file.
  std::uint8_t* At(std::size_t offset) { return Data() + (offset - handed_); }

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

  // Writes `count` bytes over the image at `offset`, wherever they are now.
  void Patch(std::size_t offset, const void* bytes, std::size_t count) {
    if (offset >= handed_) {
      std::memcpy(At(offset), bytes, count);
    } else {
      file_->WriteAt(static_cast<std::int64_t>(offset), bytes, count);
    }
  }

  // Whether the image goes to a file.
  bool ToFile() const { return file_ != nullptr; }

  // A record starts here: a file image with a full piece hands it over.
  void StartRecord() {
    if (file_ != nullptr && size_ >= piece_) HandHeld();
  }

  // Bytes made apart, appended whole: a file image hands them to the file
  // as they are, after what it holds.
  void AppendPiece(const std::uint8_t* bytes, std::size_t count) {
    if (file_ == nullptr) {
      Append(bytes, count);
      return;
    }
    if (size_ > 0) HandHeld();
    Hand(bytes, count);
  }

  // Ends a file image: what is left goes to the file. The header patches
  // come after this.
  void FinishFile() {
    if (file_ != nullptr && size_ > 0) HandHeld();
  }

  // Empties an image of its own block, keeping the block.
  void Reset() {
    if (stream_ == nullptr && file_ == nullptr) size_ = 0;
  }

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
      if (plat::FaultDue(plat::TFault::Allocation)) throw std::bad_alloc();
      std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[capacity]);
      if (size_ > 0) std::memcpy(larger.get(), own_.get(), size_);
      own_ = std::move(larger);
    }
    capacity_ = capacity;
  }
  void HandHeld() {
    Hand(own_.get(), size_);
    size_ = 0;
  }
  // Bytes that follow those handed over (the held ones are handed first).
  void Hand(const std::uint8_t* bytes, std::size_t count) {
    // A table past the file's limit is refused once the image is whole, with
    // its whole size in the message: beyond the limit the bytes are only
    // counted, so that such a table does not fill the disk first.
    if (handed_ + count <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      file_->Write(bytes, count, true);
    }
    handed_ += count;
  }

  plat::TMemoryStream* stream_ = nullptr;
  std::size_t base_ = 0;
  plat::TReplacementFile* file_ = nullptr;
  std::size_t piece_ = 0;
  std::size_t handed_ = 0;
  std::unique_ptr<std::uint8_t[]> own_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The memory to hold a whole table image: the estimate from the stored
// sizes, and room for the most one record without heap values can take, as
// the writer makes room for that before it knows the record's length.
// Without it the last record would double the image, and copy it, for a
// few bytes.
inline std::size_t ImageCapacity(std::int64_t estimate, int field_count,
                                 std::int32_t record_size) {
  return static_cast<std::size_t>(estimate) + static_cast<std::size_t>(field_count) +
         static_cast<std::size_t>(record_size);
}

}  // namespace ilvar
