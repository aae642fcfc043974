// SPDX-License-Identifier: MIT
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/Fault.h"

namespace plat {

namespace {

std::string Reason() { return std::strerror(errno); }

bool Fail(std::string& message, const char* format, const std::string& path) {
  message = Format(format, path.c_str(), Reason().c_str());
  return false;
}

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  if (size > 0 && FaultDue(TFault::Write)) {
    errno = ENOSPC;
    return false;
  }
  while (size > 0) {
    const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a write to `path` must replace: a symbolic link is followed, so
// that the link stays a link and its target gets the new contents.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Makes a new empty file beside `target` with a name nobody else uses; -1 with
// errno set when it cannot.
int CreateTemporary(const std::string& target, std::string& temp_path) {
  const std::string dir = ExtractFilePath(target);
  const std::string base = "." + ExtractFileName(target) + ".tmp";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = dir + base + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = -1;
    do {
      // 0666 lets the umask decide, as for any new file; an existing target's
      // mode is copied over afterwards.
      fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncDirectory(const std::string& file) {
  std::string dir = ExtractFilePath(file);
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is already done; a directory that cannot be synced does not
  // undo it, so the result is not reported.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool CopyFileOver(const std::string& source, const std::string& target, std::string& message) {
  int fd = -1;
  do {
    fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Fd in(fd);
  if (in.Get() < 0) return Fail(message, "Cannot open file \"%s\". %s", source);
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) return Fail(message, "Cannot open file \"%s\". %s", source);
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return Fail(message, "Cannot open file \"%s\". %s", source);
  }
  // The copy goes through a temporary too: a failed copy leaves the old
  // target whole. A new target gets the source's permissions.
  TReplacementFile out;
  if (!out.Open(target, message, info.st_mode & 07777)) return false;
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in.Get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      out.Discard();
      errno = error;
      return Fail(message, "Cannot read file \"%s\". %s", source);
    }
    if (n == 0) break;
    out.Write(chunk.data(), static_cast<std::size_t>(n));
    if (!out.Good()) break;
  }
  return out.Commit(message);
}

bool TReplacementFile::Open(const std::string& path, std::string& message,
                            unsigned new_file_mode) {
  Discard();
  path_ = path;
  target_ = ResolveTarget(path);
  auto mode = static_cast<mode_t>(new_file_mode);
  struct stat old_info {};
  if (::stat(target_.c_str(), &old_info) == 0) {
    if (S_ISDIR(old_info.st_mode)) {
      errno = EISDIR;
      return Fail(message, "Cannot create file \"%s\". %s", path);
    }
    mode = old_info.st_mode & 07777;
  }
  fd_ = CreateTemporary(target_, temp_path_);
  if (fd_ < 0) {
    temp_path_.clear();
    return Fail(message, "Cannot create file \"%s\". %s", path);
  }
  if (mode != 0 && ::fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return Fail(message, "Cannot create file \"%s\". %s", path);
  }
  error_ = 0;
  written_ = 0;
  message.clear();
  return true;
}

void TReplacementFile::Write(const void* data, std::size_t size, bool start_writeback) {
  if (fd_ < 0 || error_ != 0 || size == 0) return;
  if (!WriteAll(fd_, static_cast<const std::uint8_t*>(data), size)) {
    error_ = errno;
    return;
  }
  // Only a hint: whatever it does not start, the flush at the commit does.
  if (start_writeback)
    (void)::sync_file_range(fd_, written_, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
  written_ += static_cast<std::int64_t>(size);
}

void TReplacementFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  if (fd_ < 0 || error_ != 0) return;
  if (size > 0 && FaultDue(TFault::Write)) {
    error_ = ENOSPC;
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, std::min<std::size_t>(size, std::size_t{1} << 30),
                               static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n == 0 ? EIO : errno;
      return;
    }
    bytes += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool TReplacementFile::Commit(std::string& message) {
  const auto discard = [&](const char* format) {
    const int error = errno;
    Discard();
    errno = error;
    return Fail(message, format, path_);
  };
  if (fd_ < 0) {
    errno = EBADF;
    return discard("Cannot write file \"%s\". %s");
  }
  if (error_ != 0) {
    errno = error_;
    return discard("Cannot write file \"%s\". %s");
  }
  if (::fsync(fd_) != 0) return discard("Cannot write file \"%s\". %s");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return discard("Cannot write file \"%s\". %s");
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0)
    return discard("Cannot create file \"%s\". %s");
  temp_path_.clear();
  SyncDirectory(target_);
  message.clear();
  return true;
}

void TReplacementFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string& message) {
  TReplacementFile file;
  if (!file.Open(path, message)) return false;
  file.Write(data, size);
  return file.Commit(message);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

}  // namespace plat
