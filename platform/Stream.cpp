// SPDX-License-Identifier: MIT
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/Errors.h"

namespace plat {

namespace {

// Byte streams over memory and over POSIX files, with shared helpers built on three primitives,
// Read, Write and Seek. The primitives report a short transfer through their return count, and
// ReadBuffer and WriteBuffer turn it into an exception; copying, loading and saving go through
// those two. Each stream has a single position that reads and writes advance, so callers that care
// about it must set it first. The memory stream keeps its position itself, while the file stream
// leaves it to the kernel's file offset.
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();
// One system call moves at most this much, well under SSIZE_MAX everywhere.
constexpr std::int64_t kMaxChunk = std::int64_t{1} << 30;

// A position plus an offset that saturates instead of overflowing, so a
// corrupt offset read from a file cannot wrap around to a valid position.
std::int64_t AddSaturated(std::int64_t base, std::int64_t offset) {
  // Overflow needs both operands to have the same sign, so the sign of offset alone picks the
  // limit. For example, kMaxInt64 - 1 plus 5 gives kMaxInt64.
  std::int64_t sum = 0;
  if (__builtin_add_overflow(base, offset, &sum)) return offset > 0 ? kMaxInt64 : kMinInt64;
  return sum;
}

// Returns a copy, because the text behind strerror may be overwritten by a later call.
std::string SystemReason(int error) { return std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------
// TStream

std::int64_t TStream::Size() {
  // The size is found by moving to the end and back, so the saved position must be restored before
  // returning. A stream that knows its size can override this, as the memory stream does.
  const std::int64_t position = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count never reaches Read, so the null pointer of an empty buffer is acceptable here. A
  // negative count raises, since both Read implementations return 0 for it.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// Works in chunks of at most 64 KiB, so 150000 bytes go as 65536, 65536 and 18928. If a chunk
// fails, the exception leaves the earlier chunks already written to this stream.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  // An empty source gives an empty buffer, and the loop below then never runs.
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::int64_t>(count, 64 * 1024)));
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t part = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), part);
    WriteBuffer(chunk.data(), part);
    left -= part;
  }
  return count;
}

// ---------------------------------------------------------------------------
// TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  // Seek may leave the position negative or past the end; either reads nothing. Past this test,
  // size - position_ is positive and cannot overflow.
  if (count <= 0 || position_ < 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  // memmove: the caller may read into this stream's own memory.
  std::memmove(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

// Overwrites from the position on and grows the block only when the write passes its end. If the
// position lies beyond the end, the resize fills the gap with zero bytes.
std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  const std::int64_t end = AddSaturated(position_, count);
  // A saturated sum means the end cannot be represented; nothing is written and the position
  // stays.
  if (end == kMaxInt64) return 0;
  // The bytes may come from this stream's own memory (a stream saved into
  // itself), which growing moves: find them again by their offset.
  const auto* source = static_cast<const std::uint8_t*>(buffer);
  const std::uint8_t* const begin = data_.data();
  // std::less and std::less_equal give a total order over pointers, which the built-in operators
  // do not promise for pointers into unrelated blocks.
  const bool own = !data_.empty() && std::less_equal<>()(begin, source) &&
                   std::less<>()(source, begin + data_.size());
  const std::size_t offset = own ? static_cast<std::size_t>(source - begin) : 0;
  if (end > Size()) data_.resize(static_cast<std::size_t>(end));
  if (own) source = data_.data() + offset;
  std::memmove(data_.data() + position_, source, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

// The position is not clamped to the data; Read and Write deal with one that lies outside it.
std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning:
      position_ = offset;
      break;
    case soCurrent:
      position_ = AddSaturated(position_, offset);
      break;
    case soEnd:
      position_ = AddSaturated(Size(), offset);
      break;
  }
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  data_.resize(static_cast<std::size_t>(size));
  if (position_ > size) position_ = size;
}

void TMemoryStream::Reserve(std::int64_t capacity) {
  if (capacity > 0) data_.reserve(static_cast<std::size_t>(capacity));
}

void TMemoryStream::Clear() {
  data_.clear();
  // clear() keeps the capacity, so this asks the vector to give the memory back as well.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  // The file is opened before data_ is touched, so a failed open leaves the current contents as
  // they were.
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& path) {
  // fmCreate truncates an existing file on opening, before any byte is written.
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  // Reading into a separate buffer keeps the old contents if the read raises, and lets a stream
  // load from itself. A negative size becomes 0, as the cast would otherwise ask for an enormous
  // buffer.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  source.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  data_ = std::move(bytes);
  position_ = 0;
}

// Writes the whole block whatever the current position is.
void TMemoryStream::SaveToStream(TStream& target) { target.WriteBuffer(data_.data(), Size()); }

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case fmOpenRead:
      flags |= O_RDONLY;
      break;
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    case fmCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  do {
    // The mode bits matter only when O_CREAT makes a new file, and the process umask narrows them.
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  // Saved at once, because later library calls may change errno.
  int error = fd_ < 0 ? errno : 0;
  // A directory opens for reading on this system; it is not a file to stream.
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    // Setting -1 then sends this case down the common error path.
    fd_ = -1;
    error = EISDIR;
  }
  if (fd_ < 0) {
    if (mode == fmCreate)
      throw EFCreateError(
          Format("Cannot create file \"%s\". %s", path.c_str(), SystemReason(error).c_str()));
    throw EFOpenError(
        Format("Cannot open file \"%s\". %s", path.c_str(), SystemReason(error).c_str()));
  }
}

TFileStream::~TFileStream() {
  // Closing does not force data to the disk; a caller that needs that calls Flush first.
  if (fd_ >= 0) ::close(fd_);
}

// Repeats the system call until count bytes have arrived, the file ends or an error occurs. An
// error ends the loop like the end of the file does, and the bytes already read are still counted.
std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n =
        ::read(fd_, out + done, static_cast<std::size_t>(std::min(count - done, kMaxChunk)));
    // A signal interrupted the call before it moved any data, so the same part is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n =
        ::write(fd_, in + done, static_cast<std::size_t>(std::min(count - done, kMaxChunk)));
    if (n < 0 && errno == EINTR) continue;
    // Stops with the partial count, which WriteBuffer reports as an error.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent) whence = SEEK_CUR;
  if (origin == soEnd) whence = SEEK_END;
  // A failed lseek returns -1, which is passed on to the caller.
  return ::lseek(fd_, static_cast<off_t>(offset), whence);
}

void TFileStream::SetSize(std::int64_t size) {
  const std::int64_t position = Position();
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EWriteError("Stream write error");
  // ftruncate leaves the file offset alone, so a position beyond the new end is pulled back: at
  // position 100, shrinking to 40 bytes moves it to 40.
  if (position > size) Seek(size, soBeginning);
}

bool TFileStream::Flush() { return ::fsync(fd_) == 0; }

}  // namespace plat
