// SPDX-License-Identifier: MIT
#include "platform/FileImage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Errors.h"
#include "platform/LargeBlock.h"

namespace plat {

namespace {

constexpr const char* kMadeShorter = "The file was made shorter while it was read";

// Reads count bytes at offset; false at an early end or an error, with
// `reason` saying which.
bool ReadAt(int fd, std::uint8_t* target, std::int64_t offset, std::int64_t count,
            std::string& reason) {
  while (count > 0) {
    const std::int64_t piece = std::min<std::int64_t>(count, 1 << 30);
    const ssize_t got = ::pread(fd, target, static_cast<std::size_t>(piece), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      reason = got < 0 ? std::strerror(errno) : kMadeShorter;
      return false;
    }
    target += got;
    offset += got;
    count -= got;
  }
  return true;
}

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The mappings in use. A file made shorter under its mapping raises SIGBUS
// where its lost pages are read; the handler puts a page of zeros there and
// marks the mapping cut, so that the reader ends and the image says so. A
// SIGBUS anywhere else goes to the handler that was there before.
struct TGuarded {
  std::atomic<std::uintptr_t> Begin{0};
  std::atomic<std::uintptr_t> End{0};
  std::atomic<bool> Cut{false};
};
constexpr int kGuarded = 64;
TGuarded g_guarded[kGuarded];
struct sigaction g_previous {};
std::uintptr_t g_page = 4096;  // set before the handler is

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (TGuarded& guarded : g_guarded) {
    const std::uintptr_t begin = guarded.Begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= guarded.End.load(std::memory_order_acquire)) continue;
    const std::uintptr_t page = at & ~(g_page - 1);
    guarded.Cut.store(true, std::memory_order_release);
    if (::mmap(reinterpret_cast<void*>(page), g_page, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      return;
    }
    break;
  }
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(signal, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
  } else {
    // The fault comes again on return and takes the default action.
    ::signal(SIGBUS, SIG_DFL);
  }
}

// A place among the guarded mappings, or -1 when none is free or the
// handler cannot be set (the file is then read whole).
int Guard(const std::uint8_t* data, std::size_t length) {
  // Set once, by the first open (a static's own guard, which unlike a
  // once-flag makes no system call when no other thread waits).
  static const bool ready = [] {
    g_page = PageSize();
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &g_previous) == 0;
  }();
  if (!ready) return -1;
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  for (int i = 0; i < kGuarded; ++i) {
    if (g_guarded[i].Begin.load(std::memory_order_relaxed) != 0) continue;
    g_guarded[i].Cut.store(false, std::memory_order_relaxed);
    g_guarded[i].End.store(reinterpret_cast<std::uintptr_t>(data) + length,
                           std::memory_order_release);
    g_guarded[i].Begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

TFileImage::TFileImage(const std::string& path) : path_(path) {
  // The file stream gives the open its checks and messages.
  TFileStream file(path, fmOpenRead);
  const std::int64_t size = file.Size();
  if (size < 0) throw EReadError("Stream read error");
  size_ = size;
  if (size == 0) return;
  const int fd = file.Handle();
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped != MAP_FAILED) {
    data_ = static_cast<std::uint8_t*>(mapped);
    guard_ = Guard(data_, static_cast<std::size_t>(size));
    if (guard_ >= 0) return;
    ::munmap(mapped, static_cast<std::size_t>(size));
    data_ = nullptr;
  }
  data_ = static_cast<std::uint8_t*>(
      AllocateLarge(static_cast<std::size_t>(size), TBlockFill::Any, TBlockUse::Table));
  std::string reason;
  if (!ReadAt(fd, data_, 0, size, reason)) {
    FreeLarge(data_, static_cast<std::size_t>(size_));
    data_ = nullptr;
    throw EReadError(ReadFailure(reason));
  }
}

std::string TFileImage::ReadFailure(const std::string& reason) const {
  return Format("Cannot read file \"%s\". %s", path_.c_str(), reason.c_str());
}

std::string TFileImage::LostReason() const {
  // A lost page of a file still as long as it was mapped is one the device
  // could not read.
  struct stat info {};
  const bool shorter = ::stat(path_.c_str(), &info) != 0 || info.st_size < size_;
  return ReadFailure(shorter ? kMadeShorter : std::strerror(EIO));
}

TFileImage::~TFileImage() {
  if (guard_ < 0) {
    FreeLarge(data_, static_cast<std::size_t>(size_));
    return;
  }
  g_guarded[guard_].Begin.store(0, std::memory_order_release);
  ::munmap(data_, static_cast<std::size_t>(size_));
}

void TFileImage::Release(std::int64_t offset, std::int64_t count) noexcept {
  if (guard_ < 0 || count <= 0) return;
  const auto page = static_cast<std::int64_t>(PageSize());
  const std::int64_t begin = (std::max<std::int64_t>(offset, 0) + page - 1) / page * page;
  const std::int64_t end = std::min(offset + count, size_) / page * page;
  if (end > begin) ::madvise(data_ + begin, static_cast<std::size_t>(end - begin), MADV_DONTNEED);
}

bool TFileImage::Intact() const noexcept {
  return guard_ < 0 || !g_guarded[guard_].Cut.load(std::memory_order_acquire);
}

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
  // A target before the start becomes 0. One past the end is kept, and Read then returns 0.
  position_ = std::max<std::int64_t>(0, base + offset);
  return position_;
}

void TFileImage::SetSize(std::int64_t) { throw EWriteError("Stream write error"); }

}  // namespace plat
