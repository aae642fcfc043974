// SPDX-License-Identifier: MIT
// Replacing a file whole or not at all, keeping what was set on the old one,
// and leaving no temporary behind.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/Fault.h"
#include "platform/FileUtil.h"

namespace plat {

namespace {

// ---- Failures the tests ask for

std::atomic<int> fault_errors[3];

// True (errno set) when the test asked this kind of call to fail.
bool Faulted(TFileCall call) {
  const int error = fault_errors[static_cast<int>(call)].load(std::memory_order_relaxed);
  if (error == 0) return false;
  errno = error;
  return true;
}

std::string Reason() { return std::strerror(errno); }

bool Fail(std::string& message, const char* format, const std::string& path) {
  message = Format(format, path.c_str(), Reason().c_str());
  return false;
}

// ---- Names to remove when a signal ends the process

// Fixed slots, so that the signal handler reads them without taking a lock
// or allocating. A slot is taken, filled, then marked ready. Zeroed at
// build time, so that a process that never saves never touches their pages.
constexpr int kSlots = 16;
struct TSlot {
  std::atomic<int> State{0};  // 0 free, 1 being filled or emptied, 2 ready
  char Path[PATH_MAX]{};
};
constinit TSlot slots[kSlots]{};

int RegisterName(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].State.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].Path, path.c_str(), path.size() + 1);
    slots[i].State.store(2);
    return i;
  }
  // All slots in use: this temporary is left to the next save's clean-up.
  return -1;
}

void UnregisterName(int& slot) {
  if (slot < 0) return;
  slots[slot].State.store(1);
  slots[slot].Path[0] = '\0';
  slots[slot].State.store(0);
  slot = -1;
}

void RemoveNamesAndEnd(int signal_number) {
  for (TSlot& slot : slots) {
    if (slot.State.load() == 2) ::unlink(slot.Path);
  }
  // The default action then ends the process, so that its parent sees the
  // signal as the cause.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// ---- Where the new file goes

// The file a write to `path` must replace: symbolic links are followed, also
// to a target that does not exist yet, so that a link stays a link and its
// target gets the new contents. Empty with errno ELOOP for a loop of links.
std::string ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return current;
    link.resize(static_cast<std::size_t>(length));
    current = !link.empty() && link[0] == '/' ? link : ExtractFilePath(current) + link;
  }
  errno = ELOOP;
  return {};
}

std::string DirectoryOf(const std::string& file) {
  const std::string dir = ExtractFilePath(file);
  return dir.empty() ? std::string(".") : dir;
}

// The hidden name of a temporary for `target`: the process number in it
// tells a later save whose it was.
std::string TemporaryName(const std::string& target, unsigned number) {
  return ExtractFilePath(target) + "." + ExtractFileName(target) + ".tmp" +
         std::to_string(::getpid()) + "-" + std::to_string(number);
}

std::atomic<unsigned> temporary_counter{0};

// The process number in a temporary's name (".NAME.tmpPID-N"), or 0 when
// the name is not one.
pid_t OwnerOfTemporary(const char* name) {
  if (name[0] != '.') return 0;
  const char* tmp = std::strstr(name, ".tmp");
  // The last ".tmp" is the one before the number.
  for (const char* next = tmp; next != nullptr; next = std::strstr(next + 1, ".tmp")) tmp = next;
  if (tmp == nullptr || tmp == name) return 0;
  const char* at = tmp + 4;
  long pid = 0;
  if (*at < '0' || *at > '9') return 0;
  while (*at >= '0' && *at <= '9') {
    pid = pid * 10 + (*at++ - '0');
    if (pid > INT_MAX) return 0;
  }
  if (*at++ != '-' || *at < '0' || *at > '9') return 0;
  while (*at >= '0' && *at <= '9') ++at;
  return *at == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries that saves of processes now gone left in `dir`.
// A temporary is locked by its owner as long as it writes it, so one that
// can be locked here, of a process that no longer runs, is litter; the lock
// also keeps the temporary of a live process in another process namespace.
void RemoveLitter(const std::string& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  const int dir_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t owner = OwnerOfTemporary(entry->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The name is removed only while it is still the file locked here: a
      // save of a process that got the dead one's number may have taken it.
      struct stat now {};
      if (::fstatat(dir_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
        ::unlinkat(dir_fd, entry->d_name, 0);
      }
    }
    ::close(fd);
  }
  ::closedir(listing);
}

// Makes a new empty file with a hidden name beside `target`; -1 with errno
// set when it cannot.
// `mode` is what the file is made with: 0666 lets the umask decide, as for
// any new file; 0600 keeps it the owner's alone until the mode it is to have
// is set, so that no other user opens it meanwhile and reads what follows.
int CreateNamedTemporary(const std::string& target, std::string& temp_path, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = TemporaryName(target, ++temporary_counter);
    int fd = -1;
    do {
      fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes a temporary without a name in the directory of `target`; -1 where
// the file system (or the system) has none.
int CreateUnnamedTemporary(const std::string& target) {
  // The name is given at the commit through the descriptor's entry here.
  static const bool proc_fd = ::access("/proc/self/fd", X_OK) == 0;
  if (!proc_fd || Faulted(TFileCall::UnnamedTemporary)) return -1;
  int fd = -1;
  do {
    fd = ::open(DirectoryOf(target).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

TFileIdentity IdentityOf(const struct stat& info) {
  TFileIdentity identity;
  identity.Device = static_cast<std::uint64_t>(info.st_dev);
  identity.Inode = static_cast<std::uint64_t>(info.st_ino);
  identity.Size = static_cast<std::int64_t>(info.st_size);
  identity.ModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

// False with errno when the directory cannot be synced on a file system
// that can sync directories.
bool SyncDirectory(const std::string& file) {
  const int fd = ::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int result = Faulted(TFileCall::DirectorySync) ? -1 : ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result == 0) return true;
  errno = error;
  // Some file systems have nothing to sync for a directory and say so.
  return error == EINVAL || error == ENOTSUP || error == EROFS;
}

// ---- Letting go of the replaced file

// A replaced file's last name goes with the rename, and with it, where
// nothing else holds the file, its pages and blocks are freed: for a large
// file milliseconds that the save would wait for. A mapping of its first
// page, made before the rename, holds the file instead (without taking one
// of the process's descriptors meanwhile), and a thread of its own unmaps
// it.
constexpr std::int64_t kReleaseApartBytes = std::int64_t{1} << 20;

std::size_t PageBytes() {
  static const std::size_t bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes;
}

struct TReleaser {
  std::mutex Mutex;
  std::condition_variable Wake;
  std::vector<void*> Holds;
  pid_t Process = 0;  // a child made by fork has no such thread
};

// Never freed: the thread may still wait on it while the process ends.
TReleaser* StartReleaser() {
  auto* releaser = new TReleaser;
  releaser->Process = ::getpid();
  try {
    std::thread([releaser] {
      std::vector<void*> holds;
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(releaser->Mutex);
          releaser->Wake.wait(lock, [&] { return !releaser->Holds.empty(); });
          holds.swap(releaser->Holds);
        }
        for (void* hold : holds) ::munmap(hold, PageBytes());
        holds.clear();
      }
    }).detach();
  } catch (...) {
    delete releaser;
    return nullptr;
  }
  return releaser;
}

// Lets go of `hold` on the releasing thread, or here where there is none.
// It runs after the file is replaced, so it never fails: without memory
// for the thread or its queue the file is let go of here.
void ReleaseApart(void* hold) noexcept {
  try {
    static TReleaser* const releaser = StartReleaser();
    if (releaser != nullptr && releaser->Process == ::getpid()) {
      {
        std::lock_guard<std::mutex> lock(releaser->Mutex);
        releaser->Holds.push_back(hold);
      }
      releaser->Wake.notify_one();
      return;
    }
  } catch (...) {
  }
  ::munmap(hold, PageBytes());
}

// A hold on the file at `path` when it is large enough for its release to
// be worth a thread; null otherwise (also for a file this user may not
// read: it is then let go of in the rename).
void* HoldLargeFile(const std::string& path) {
  const auto large = [](const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size >= kReleaseApartBytes && info.st_nlink == 1;
  };
  // A small file is not even opened.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !large(info)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* hold = nullptr;
  if (::fstat(fd, &info) == 0 && large(info)) {
    hold = ::mmap(nullptr, PageBytes(), PROT_NONE, MAP_PRIVATE, fd, 0);
    if (hold == MAP_FAILED) {
      hold = nullptr;
    } else {
      // A child made by fork does not hold the file too.
      (void)::madvise(hold, PageBytes(), MADV_DONTFORK);
    }
  }
  ::close(fd);
  return hold;
}

}  // namespace

TFileIdentity FileIdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return IdentityOf(info);
}

void RemoveTemporariesOnSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old_action {};
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveNamesAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

void SetFileCallFault(TFileCall call, int error) {
  fault_errors[static_cast<int>(call)].store(error, std::memory_order_relaxed);
}

bool TReplacementFile::Open(const std::string& path, std::string& message,
                            unsigned new_file_mode) {
  Discard();
  path_ = path;
  changed_on_disk_ = false;
  expect_identity_ = false;
  identity_ = {};
  target_ = ResolveTarget(path);
  if (target_.empty()) return Fail(message, "Cannot create file \"%s\". %s", path);
  auto mode = static_cast<mode_t>(new_file_mode);
  struct stat old_info {};
  const bool exists = ::stat(target_.c_str(), &old_info) == 0;
  if (exists) {
    if (S_ISDIR(old_info.st_mode)) {
      errno = EISDIR;
      return Fail(message, "Cannot create file \"%s\". %s", path);
    }
    // A device or a pipe is no file to replace: root saving onto /dev/null
    // would put a regular file in its place.
    if (!S_ISREG(old_info.st_mode)) {
      message = Format("Cannot create file \"%s\". Not a regular file", path.c_str());
      return false;
    }
    // A file the user may not write stays as it is, although the directory
    // would let the new file take its place.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
      return Fail(message, "Cannot create file \"%s\". %s", path);
    }
    mode = old_info.st_mode & 07777;
  }
  RemoveLitter(DirectoryOf(target_));
  fd_ = CreateUnnamedTemporary(target_);
  unnamed_ = fd_ >= 0;
  if (!unnamed_) {
    fd_ = CreateNamedTemporary(target_, temp_path_, exists || mode != 0 ? 0600 : 0666);
    if (fd_ < 0) {
      temp_path_.clear();
      return Fail(message, "Cannot create file \"%s\". %s", path);
    }
    slot_ = RegisterName(temp_path_);
  }
  // The lock tells a later save in this directory that the temporary is
  // still being written; it goes with the process.
  (void)::flock(fd_, LOCK_EX | LOCK_NB);
  if (exists && (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid())) {
    // The owner only where this process may give it (root); else at least
    // the group, where this user is one of its members.
    if (::fchown(fd_, old_info.st_uid, old_info.st_gid) != 0)
      (void)::fchown(fd_, static_cast<uid_t>(-1), old_info.st_gid);
  }
  // After the owner: a change of owner clears the set-user and set-group
  // bits. An existing file's mode is kept even when it is 0, which only
  // root may save over: the umask would open it to everyone.
  if ((exists || mode != 0) && ::fchmod(fd_, mode) != 0) {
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

void TReplacementFile::ExpectIdentity(const TFileIdentity& identity, bool or_missing) {
  expect_identity_ = true;
  or_missing_ = or_missing;
  expected_ = identity;
}

void TReplacementFile::Write(const void* data, std::size_t size, bool start_writeback) {
  const TFilePiece piece{data, size};
  WritePieces(&piece, 1, start_writeback);
}

void TReplacementFile::WritePieces(const TFilePiece* pieces, std::size_t count,
                                   bool start_writeback) {
  if (fd_ < 0 || error_ != 0) return;
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += pieces[i].Size;
  if (size == 0) return;
  if (FaultDue(TFault::Write)) {
    error_ = ENOSPC;
    return;
  }
  // Each call ends where the file reaches a multiple of kRun: the system
  // keeps what one call writes in pages of up to that size, and a large
  // page costs far more than small ones where the system has to take its
  // memory back from the host first (some 500 ms against 100 for 220 MB
  // written a few seconds after the last save, on a virtual machine that
  // gives freed memory back). What a call has not taken is given again
  // from where it stopped.
  constexpr std::size_t kRun = std::size_t{256} << 10;
  constexpr std::size_t kBatch = 64;
  iovec vectors[kBatch];
  std::size_t next = 0;  // the first piece not written whole
  std::size_t into = 0;  // bytes of pieces[next] already written
  std::size_t left = size;
  std::int64_t at = written_;
  while (left > 0) {
    std::size_t room = kRun - static_cast<std::size_t>(at % static_cast<std::int64_t>(kRun));
    int used = 0;
    for (std::size_t i = next; i < count && used < static_cast<int>(kBatch) && room > 0; ++i) {
      const std::size_t skip = i == next ? into : 0;
      const std::size_t length = std::min(pieces[i].Size - skip, room);
      if (length == 0) continue;
      vectors[used].iov_base =
          const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(pieces[i].Data) + skip);
      vectors[used].iov_len = length;
      room -= length;
      ++used;
    }
    const ssize_t n = ::writev(fd_, vectors, used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n == 0 ? EIO : errno;
      return;
    }
    auto done = static_cast<std::size_t>(n);
    left -= done;
    at += n;
    while (done > 0) {
      const std::size_t rest = pieces[next].Size - into;
      if (done < rest) {
        into += done;
        break;
      }
      done -= rest;
      ++next;
      into = 0;
    }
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

bool TReplacementFile::LinkUnnamed(std::string& message) {
  // The unnamed file gets a hidden name of its own first: a link cannot take
  // the place of an existing name, a rename can.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path_ = TemporaryName(target_, ++temporary_counter);
    slot_ = RegisterName(temp_path_);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_path_.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    const int error = errno;
    UnregisterName(slot_);
    temp_path_.clear();
    errno = error;
    if (error != EEXIST) break;
  }
  return Fail(message, "Cannot write file \"%s\". %s", path_);
}

bool TReplacementFile::Commit(std::string& message) {
  changed_on_disk_ = false;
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
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return discard("Cannot write file \"%s\". %s");
  if (unnamed_ && !LinkUnnamed(message)) {
    Discard();
    return false;
  }
  // As late as can be: what changed the file before this point is seen.
  const TFileIdentity now = expect_identity_ ? FileIdentityOf(target_) : TFileIdentity();
  if (expect_identity_ && !(now == expected_) && !(or_missing_ && !now.Exists())) {
    Discard();
    changed_on_disk_ = true;
    message = Format("File \"%s\" has changed on disk since it was read", path_.c_str());
    return false;
  }
  void* const replaced = HoldLargeFile(target_);
  if (Faulted(TFileCall::Rename) || ::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    if (replaced != nullptr) ::munmap(replaced, PageBytes());
    return discard("Cannot rename the new file over \"%s\". %s");
  }
  UnregisterName(slot_);
  temp_path_.clear();
  identity_ = IdentityOf(info);
  // The descriptor is kept to here: its lock keeps the named temporary from
  // another save's clean-up until the rename is done.
  ::close(fd_);
  fd_ = -1;
  const bool synced = SyncDirectory(target_);
  const int sync_error = errno;
  // Let go of after the sync, so that freeing it is no part of what the
  // sync waits for.
  if (replaced != nullptr) ReleaseApart(replaced);
  if (!synced) {
    errno = sync_error;
    return Fail(message, "Cannot sync the directory of \"%s\". %s", path_);
  }
  message.clear();
  return true;
}

void TReplacementFile::Discard() {
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  UnregisterName(slot_);
  temp_path_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unnamed_ = false;
}

}  // namespace plat
