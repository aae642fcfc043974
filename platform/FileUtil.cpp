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

namespace plat {

namespace {

// Copies and writes files through TReplacementFile, and edits paths as plain text. Both writers
// open the replacement, feed it and return what Commit reports; failures found here come back as
// false with a message. That message takes its reason from errno, so nothing that can change errno
// may run between a failed call and Fail. The path functions split at '/' alone and never look at
// the disk.
std::string Reason() { return std::strerror(errno); }

// The format needs two %s, path first and reason second. The constant false lets callers return
// the call directly.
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
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// stat follows symbolic links, so a dangling link counts as absent, as does a path that cannot be
// examined.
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
    // Opening a directory read-only can succeed, so no call has failed here and errno must be set
    // by hand for the message.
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
      // Discard may overwrite errno, so the read's own error is kept across it.
      const int error = errno;
      out.Discard();
      errno = error;
      return Fail(message, "Cannot read file \"%s\". %s", source);
    }
    if (n == 0) break;
    out.Write(chunk.data(), static_cast<std::size_t>(n));
    // A failed write only ends the loop; the result and message come from Commit.
    if (!out.Good()) break;
  }
  return out.Commit(message);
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
  // A dot before the last slash belongs to a directory: "a.b/c" with ".txt" becomes "a.b/c.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  // An empty path stays empty, since adding "/" would turn it into the root directory.
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

}  // namespace plat
