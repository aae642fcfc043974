// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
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
// Its writes end where the file reaches a multiple of the piece size: the
// system then fills and writes back whole large pages, where a write that
// ends anywhere leaves a part-filled page for the next one to finish.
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
  std::size_t Size() const { return handed_ + queued_ + size_; }
  // The byte at `offset`, which must not have been handed to the file.
  std::uint8_t* At(std::size_t offset) { return Data() + (offset - handed_ - queued_); }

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
    if (offset + count > handed_ && offset < handed_ + queued_) WritePieces(true);
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    if (offset < handed_) {
      // What lies in the file is written over there, what is held here.
      const std::size_t in_file = std::min(count, handed_ - offset);
      file_->WriteAt(static_cast<std::int64_t>(offset), from, in_file);
      offset += in_file;
      from += in_file;
      count -= in_file;
    }
    if (count > 0) std::memcpy(At(offset), from, count);
  }

  // Whether the image goes to a file.
  bool ToFile() const { return file_ != nullptr; }

  // A record starts here: a file image with a full piece hands it over.
  // What is held up to the last multiple of the piece size goes, and the
  // rest of it stays.
  void StartRecord() {
    if (file_ == nullptr || size_ < piece_) return;
    WritePieces(true);
    const std::size_t end = handed_ + size_;
    const std::size_t count = end - end % piece_ - handed_;
    if (count == 0) return;
    Hand(own_.get(), count);
    size_ -= count;
    std::memmove(own_.get(), own_.get() + count, size_);
  }

  // Bytes made apart, appended whole. A file image queues them after what
  // it holds, without a copy, and writes them once the queue reaches a
  // multiple of the piece size: the caller keeps each piece's bytes as they
  // are until PiecesWritten counts it.
  void AppendPiece(const std::uint8_t* bytes, std::size_t count) {
    if (file_ == nullptr) {
      Append(bytes, count);
      return;
    }
    if (size_ > 0) {
      WritePieces(true);
      HandHeld();
    }
    queue_[queue_end_++ % kQueue] = {bytes, count};
    queued_ += count;
    ++pieces_;
    if (queue_end_ - queue_start_ == kQueue) {
      WritePieces(true);
    } else if ((handed_ + queued_) / piece_ > handed_ / piece_) {
      WritePieces(false);
    }
  }
  // The pieces written so far (every one of them once the queue is
  // written whole).
  std::size_t PiecesWritten() const { return pieces_ - (queue_end_ - queue_start_); }
  // Writes the queued pieces: all of them, or up to the last multiple of
  // the piece size, so that the rest waits for the pieces after it. The
  // system is asked to start writing them back unless the flush at the
  // commit follows at once.
  void WritePieces(bool all, bool start_writeback = true) {
    const std::size_t end = handed_ + queued_;
    const std::size_t upto = all ? end : end - end % piece_;
    if (upto <= handed_) {
      // Nothing to write: what is left queued is empty pieces.
      if (all) {
        queue_start_ = queue_end_;
        front_written_ = 0;
      }
      return;
    }
    plat::TFilePiece pieces[kQueue];
    std::size_t count = 0;
    std::size_t left = upto - handed_;
    std::size_t index = queue_start_;
    std::size_t skip = front_written_;
    while (left > 0) {
      const TQueued& queued = queue_[index % kQueue];
      const std::size_t take = std::min(left, queued.Count - skip);
      if (take > 0) pieces[count++] = {queued.Bytes + skip, take};
      left -= take;
      if (skip + take == queued.Count) {
        ++index;
        skip = 0;
      } else {
        skip += take;
      }
    }
    if (upto <= kFileLimit) file_->WritePieces(pieces, count, start_writeback);
    // Empty pieces at the end are written with what comes before them.
    while (index != queue_end_ && queue_[index % kQueue].Count == 0) ++index;
    queue_start_ = index;
    front_written_ = skip;
    queued_ -= upto - handed_;
    handed_ = upto;
  }

  // Ends a file image: what is left goes to the file. The header patches
  // come after this.
  void FinishFile() {
    if (file_ == nullptr) return;
    WritePieces(true, size_ > 0);
    if (size_ > 0) HandHeld(false);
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
  void HandHeld(bool start_writeback = true) {
    Hand(own_.get(), size_, start_writeback);
    size_ = 0;
  }
  // Bytes that follow those handed over (the held ones are handed first).
  void Hand(const std::uint8_t* bytes, std::size_t count, bool start_writeback = true) {
    if (handed_ + count <= kFileLimit) file_->Write(bytes, count, start_writeback);
    handed_ += count;
  }

  // A table past the file's limit is refused once the image is whole, with
  // its whole size in the message: beyond the limit the bytes are only
  // counted, so that such a table does not fill the disk first.
  static constexpr std::size_t kFileLimit =
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  // Pieces queued at most: past this many they are written whatever their
  // length, so that a caller's pieces are never all held here.
  static constexpr std::size_t kQueue = 64;
  struct TQueued {
    const std::uint8_t* Bytes = nullptr;
    std::size_t Count = 0;
  };

  plat::TMemoryStream* stream_ = nullptr;
  std::size_t base_ = 0;
  plat::TReplacementFile* file_ = nullptr;
  std::size_t piece_ = 0;
  std::size_t handed_ = 0;  // bytes given to the file
  // Pieces not yet written whole, after the bytes handed: queue_start_ to
  // queue_end_ (counts of pieces, taken modulo kQueue), front_written_ bytes
  // of the first already in the file, queued_ bytes in all still to go.
  TQueued queue_[kQueue];
  std::size_t queue_start_ = 0;
  std::size_t queue_end_ = 0;
  std::size_t front_written_ = 0;
  std::size_t queued_ = 0;
  std::size_t pieces_ = 0;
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
