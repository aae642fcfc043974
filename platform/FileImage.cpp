// SPDX-License-Identifier: MIT
#include "platform/FileImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/LargeBlock.h"
#include "platform/Parallel.h"

namespace plat {

namespace {

// Below this one thread reads the whole file: the others would cost more to
// start than they save.
constexpr std::int64_t kParallelRead = 8 << 20;

// Reads count bytes at offset; false at an early end or an error.
bool ReadAt(int fd, std::uint8_t* target, std::int64_t offset, std::int64_t count) {
  while (count > 0) {
    const std::int64_t piece = std::min<std::int64_t>(count, 1 << 30);
    const ssize_t got = ::pread(fd, target, static_cast<std::size_t>(piece), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    target += got;
    offset += got;
    count -= got;
  }
  return true;
}

}  // namespace

TFileImage::TFileImage(const std::string& path) {
  // The file stream gives the open its checks and messages.
  TFileStream file(path, fmOpenRead);
  const std::int64_t size = file.Size();
  if (size < 0) throw EReadError("Stream read error");
  size_ = size;
  data_ = static_cast<std::uint8_t*>(AllocateLarge(static_cast<std::size_t>(size), TBlockFill::Any));
  const int fd = file.Handle();
  const int workers = size >= kParallelRead ? ParallelWorkers() : 1;
  const std::int64_t part = (size + workers - 1) / workers;
  std::atomic<bool> complete{true};
  try {
    RunParallel(workers, [&](int worker) {
      const std::int64_t begin = std::min<std::int64_t>(size, part * worker);
      const std::int64_t end = std::min<std::int64_t>(size, begin + part);
      if (!ReadAt(fd, data_ + begin, begin, end - begin)) complete = false;
    });
  } catch (...) {
    FreeLarge(data_, static_cast<std::size_t>(size_));
    throw;
  }
  if (!complete) {
    FreeLarge(data_, static_cast<std::size_t>(size_));
    throw EReadError("Stream read error");
  }
}

TFileImage::~TFileImage() { FreeLarge(data_, static_cast<std::size_t>(size_)); }

std::int64_t TFileImage::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  const std::int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TFileImage::Write(const void*, std::int64_t) { throw EWriteError("Stream write error"); }

std::int64_t TFileImage::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = size_;
  position_ = std::max<std::int64_t>(0, base + offset);
  return position_;
}

void TFileImage::SetSize(std::int64_t) { throw EWriteError("Stream write error"); }

}  // namespace plat
