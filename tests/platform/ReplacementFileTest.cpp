// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>

#include <cstddef>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::string ExtractName(const std::string& path) { return fs::path(path).filename(); }

// The names in the directory.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A process number that no process has now: a child that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Runs `body` in a child process and returns its wait status.
template <class F>
int InChild(F body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Each case runs with the unnamed temporary and with the named one that file
// systems without it get.
class ReplacementFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!Unnamed()) plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, EOPNOTSUPP);
  }
  void TearDown() override {
    plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, 0);
    plat::SetFileCallFault(plat::TFileCall::Rename, 0);
    plat::SetFileCallFault(plat::TFileCall::DirectorySync, 0);
  }
  static bool Unnamed() { return GetParam(); }
  std::string Path(const std::string& name) const { return scratch_.File(name); }
  std::set<std::string> Entries() const { return Names(scratch_.Path()); }

  testsupport::TScratchDir scratch_;
};

TEST_P(ReplacementFile, ATemporaryHasANameOnlyWhereTheFileSystemHasNoUnnamedOne) {
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "old");
  std::string message;
  {
    plat::TReplacementFile file;
    ASSERT_TRUE(file.Open(path, message)) << message;
    file.Write("new", 3);
    EXPECT_EQ(Entries().size(), Unnamed() ? 1u : 2u);
    ASSERT_TRUE(file.Commit(message)) << message;
    EXPECT_EQ(file.Identity(), plat::FileIdentityOf(path));
  }
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d"}));
}

TEST_P(ReplacementFile, AKilledSaveLeavesNothingTheNextSaveDoesNotRemove) {
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "old");
  const int status = InChild([&] {
    plat::TReplacementFile file;
    std::string message;
    if (!file.Open(path, message)) ::_exit(1);
    file.Write("half", 4);
    ::raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(Entries().size(), Unnamed() ? 1u : 2u);

  // A temporary of a process still running stays, and so do files whose
  // names only look like temporaries.
  const std::string live = "." + std::string("other.d.tmp") + std::to_string(::getppid()) + "-1";
  WriteFileBytes(Path(live), "live");
  const std::string not_temporary = ".ms.d.tmp12x-1";
  WriteFileBytes(Path(not_temporary), "kept");
  const std::string ended = ".grades.d.tmp" + std::to_string(EndedProcess()) + "-7";
  WriteFileBytes(Path(ended), "litter");

  std::string message;
  ASSERT_TRUE(plat::WriteFileAtomically(Path("other.d"), "x", 1, message)) << message;
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d", "other.d", live, not_temporary}));
}

TEST_P(ReplacementFile, ALockedTemporaryIsNotLitterWhateverItsName) {
  // A process in another namespace may carry a number that is free here: its
  // lock keeps its temporary.
  const std::string name = ".ms.d.tmp" + std::to_string(EndedProcess()) + "-1";
  WriteFileBytes(Path(name), "in use");
  const int fd = ::open(Path(name).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A lock of another open file: the clean-up's own open does not share it.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const int status = InChild([&] {
    std::string message;
    if (!plat::WriteFileAtomically(Path("ms.d"), "x", 1, message)) ::_exit(1);
  });
  ::close(fd);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d", name}));
}

TEST_P(ReplacementFile, TheToolsSignalsRemoveTheTemporary) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string path = Path("ms.d");
    WriteFileBytes(path, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      plat::RemoveTemporariesOnSignals();
      plat::TReplacementFile file;
      std::string message;
      if (!file.Open(path, message)) ::_exit(1);
      file.Write("half", 4);
      (void)::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d"})) << signal_number;
    EXPECT_EQ(ReadFileBytes(path), "old");
  }
}

TEST_P(ReplacementFile, AFileChangedSinceItWasReadIsNotReplaced) {
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "read");
  const plat::TFileIdentity read = plat::FileIdentityOf(path);
  ASSERT_TRUE(read.Exists());
  std::string message;
  plat::TReplacementFile file;

  // Unchanged: replaced, and the new identity is the file's.
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.ExpectIdentity(read);
  file.Write("mine", 4);
  ASSERT_TRUE(file.Commit(message)) << message;
  EXPECT_FALSE(file.ChangedOnDisk());
  const plat::TFileIdentity saved = file.Identity();
  EXPECT_EQ(saved, plat::FileIdentityOf(path));
  EXPECT_FALSE(saved == read);

  // Replaced by another save, written to in place, or removed: each is a
  // change.
  const std::vector<std::function<void()>> others = {
      [&] { ASSERT_TRUE(plat::WriteFileAtomically(path, "theirs", 6, message)); },
      [&] { WriteFileBytes(path, "in place"); },
      [&] { fs::remove(path); },
  };
  for (const auto& change : others) {
    const plat::TFileIdentity before = plat::FileIdentityOf(path);
    ASSERT_TRUE(file.Open(path, message)) << message;
    file.ExpectIdentity(before);
    file.Write("mine", 4);
    change();
    const std::string now = fs::exists(path) ? ReadFileBytes(path) : "(none)";
    EXPECT_FALSE(file.Commit(message));
    EXPECT_TRUE(file.ChangedOnDisk());
    EXPECT_EQ(message, "File \"" + path + "\" has changed on disk since it was read");
    EXPECT_EQ(fs::exists(path) ? ReadFileBytes(path) : "(none)", now);
    EXPECT_LE(Entries().size(), 1u);
    WriteFileBytes(path, "again");
  }

  // A file expected to be missing must still be missing.
  fs::remove(path);
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.ExpectIdentity(plat::FileIdentityOf(path));
  file.Write("first", 5);
  ASSERT_TRUE(file.Commit(message)) << message;
  EXPECT_EQ(ReadFileBytes(path), "first");
}

TEST_P(ReplacementFile, PiecesGoInTheirOrderWithTheWritesAroundThem) {
  // More pieces than one call takes, empty ones among them, over a file
  // large enough to be let go of apart.
  const std::string path = Path("ms.d");
  WriteFileBytes(path, std::string(std::size_t{3} << 20, 'o'));
  std::vector<std::string> texts;
  for (int i = 0; i < 150; ++i)
    texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
  std::vector<plat::TFilePiece> pieces;
  std::string expected = "head:";
  for (const std::string& text : texts) {
    pieces.push_back({text.data(), text.size()});
    expected += text;
  }
  expected += ":tail";
  std::string message;
  plat::TReplacementFile file;
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.Write("HEAD:", 5);
  file.WritePieces(pieces.data(), pieces.size(), true);
  file.WritePieces(pieces.data(), 1, true);
  file.Write(":tail", 5);
  file.WriteAt(0, "head", 4);
  ASSERT_TRUE(file.Commit(message)) << message;
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d"}));
}

TEST_P(ReplacementFile, FailuresSayWhichStepFailed) {
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "old");
  std::string message;
  plat::TReplacementFile file;

  plat::SetFileCallFault(plat::TFileCall::Rename, EXDEV);
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.Write("new", 3);
  EXPECT_FALSE(file.Commit(message));
  EXPECT_EQ(message, "Cannot rename the new file over \"" + path + "\". Invalid cross-device link");
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d"}));
  plat::SetFileCallFault(plat::TFileCall::Rename, 0);

  // The file is replaced, but it is not known to stay so: an error.
  plat::SetFileCallFault(plat::TFileCall::DirectorySync, EIO);
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.Write("new", 3);
  EXPECT_FALSE(file.Commit(message));
  EXPECT_EQ(message, "Cannot sync the directory of \"" + path + "\". Input/output error");
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(file.Identity(), plat::FileIdentityOf(path));

  // A file system that cannot sync a directory says so; that is no error.
  plat::SetFileCallFault(plat::TFileCall::DirectorySync, EINVAL);
  ASSERT_TRUE(file.Open(path, message)) << message;
  file.Write("newer", 5);
  EXPECT_TRUE(file.Commit(message)) << message;
  EXPECT_EQ(ReadFileBytes(path), "newer");
}

TEST_P(ReplacementFile, ASaveKeepsLinksModeAndOwner) {
  std::string message;
  fs::create_directory(Path("data"));
  // A link to a file elsewhere stays a link; the file gets the contents and
  // keeps its mode.
  WriteFileBytes(Path("data/real.d"), "old");
  ASSERT_EQ(::chmod(Path("data/real.d").c_str(), 0600), 0);
  fs::create_symlink("data/real.d", Path("ms.d"));
  ASSERT_TRUE(plat::WriteFileAtomically(Path("ms.d"), "new", 3, message)) << message;
  EXPECT_TRUE(fs::is_symlink(Path("ms.d")));
  EXPECT_EQ(ReadFileBytes(Path("data/real.d")), "new");
  EXPECT_EQ(fs::status(Path("data/real.d")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(Path("data")), (std::set<std::string>{"real.d"}));

  // A dangling link, through a second link, creates its target.
  fs::create_symlink("data/later.d", Path("link1"));
  fs::create_symlink("link1", Path("link2"));
  ASSERT_TRUE(plat::WriteFileAtomically(Path("link2"), "made", 4, message)) << message;
  EXPECT_TRUE(fs::is_symlink(Path("link2")));
  EXPECT_TRUE(fs::is_symlink(Path("link1")));
  EXPECT_EQ(ReadFileBytes(Path("data/later.d")), "made");

  // A loop of links is refused.
  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  EXPECT_FALSE(plat::WriteFileAtomically(Path("loop1"), "x", 1, message));
  EXPECT_EQ(message, "Cannot create file \"" + Path("loop1") + "\". Too many levels of symbolic links");

  // Another hard link keeps the old contents: the name saved to is replaced.
  WriteFileBytes(Path("a.d"), "old");
  fs::create_hard_link(Path("a.d"), Path("b.d"));
  ASSERT_TRUE(plat::WriteFileAtomically(Path("a.d"), "new", 3, message)) << message;
  EXPECT_EQ(ReadFileBytes(Path("a.d")), "new");
  EXPECT_EQ(ReadFileBytes(Path("b.d")), "old");

  if (::geteuid() != 0) return;
  // Root saving a user's file leaves it the user's.
  WriteFileBytes(Path("user.d"), "old");
  ASSERT_EQ(::chown(Path("user.d").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Path("user.d").c_str(), 0600), 0);
  ASSERT_TRUE(plat::WriteFileAtomically(Path("user.d"), "new", 3, message)) << message;
  struct stat info {};
  ASSERT_EQ(::stat(Path("user.d").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A file no one may read or write stays so when root saves it.
  WriteFileBytes(Path("locked.d"), "old");
  ASSERT_EQ(::chmod(Path("locked.d").c_str(), 0), 0);
  ASSERT_TRUE(plat::WriteFileAtomically(Path("locked.d"), "new", 3, message)) << message;
  ASSERT_EQ(::stat(Path("locked.d").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0u);
  EXPECT_EQ(ReadFileBytes(Path("locked.d")), "new");
}

TEST_P(ReplacementFile, AFileTheUserMayNotWriteIsRefused) {
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "protected");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Root may write any file, as it may with any tool: the check runs as a
  // user without that right.
  ASSERT_EQ(::chmod(scratch_.Path().c_str(), 0777), 0);
  const int status = InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string message;
    plat::TReplacementFile file;
    if (file.Open(path, message)) ::_exit(3);
    ::_exit(message == "Cannot create file \"" + path + "\". Permission denied" ? 0 : 4);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(path), "protected");
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d"}));
}

#if defined(__x86_64__)
// The mode of the file whose lock the trapped call asked for.
volatile sig_atomic_t locked_file_mode = -1;

void OnTrappedLock(int, siginfo_t*, void* context) {
  const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
  struct stat info {};
  if (locked_file_mode == -1 && ::fstat(static_cast<int>(machine->gregs[REG_RDI]), &info) == 0)
    locked_file_mode = static_cast<int>(info.st_mode & 07777);
}

// In a child: every flock() of this process goes to `handler` instead of the
// system (it returns what the handler leaves in RAX: -ENOSYS unless it sets
// it). Ends the child with 91 where the system has no call filters.
void TrapLocks(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGSYS, &action, nullptr) != 0) ::_exit(90);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(91);
}

// The litter's name and the file of a live save that takes that name while
// the clean-up holds the litter open.
char litter_name[PATH_MAX];
char newcomer_name[PATH_MAX];

void OnLockTakeTheName(int, siginfo_t*, void* context) {
  static volatile sig_atomic_t done = 0;
  if (!done) {
    done = 1;
    (void)::rename(newcomer_name, litter_name);
  }
  // Every lock is granted.
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = 0;
}
#endif

// The clean-up removes the file it found to be litter, not one that took its
// name meanwhile (a save of a process that now has the dead one's number).
TEST_P(ReplacementFile, TheCleanUpRemovesOnlyTheFileItLockedNotItsName) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the trap writes x86-64 registers";
#else
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer defers signal handlers";
#endif
  const std::string litter = Path(".grades.d.tmp" + std::to_string(EndedProcess()) + "-1");
  WriteFileBytes(litter, "litter");
  WriteFileBytes(Path("newcomer"), "in use");
  std::snprintf(litter_name, sizeof litter_name, "%s", litter.c_str());
  std::snprintf(newcomer_name, sizeof newcomer_name, "%s", Path("newcomer").c_str());
  const int status = InChild([&] {
    TrapLocks(OnLockTakeTheName);
    std::string message;
    if (!plat::WriteFileAtomically(Path("ms.d"), "x", 1, message)) ::_exit(92);
  });
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 91) GTEST_SKIP() << "no system call filters here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(litter), "in use");
  EXPECT_EQ(Entries(), (std::set<std::string>{"ms.d", ExtractName(litter)}));
#endif
}

// A named temporary is the owner's alone from the moment it is made, so that
// no other user opens it before its mode is set and reads what is written
// later: the save of a 0600 file must not pass through a 0644 one. The
// first lock the temporary gets, right after it is made, is trapped to see
// its mode then.
TEST_P(ReplacementFile, ANamedTemporaryIsNeverOpenToOthers) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the trap reads x86-64 registers";
#else
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer defers signal handlers";
#endif
  if (Unnamed()) GTEST_SKIP() << "an unnamed temporary has no name to open it by";
  const std::string path = Path("ms.d");
  WriteFileBytes(path, "secret");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const int status = InChild([&] {
    ::umask(022);
    TrapLocks(OnTrappedLock);
    std::string message;
    if (!plat::WriteFileAtomically(path, "new", 3, message)) ::_exit(92);
    // The bits of the group and the others it had when first locked.
    ::_exit(locked_file_mode < 0 ? 93 : (locked_file_mode & 077));
  });
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 91) GTEST_SKIP() << "no system call filters here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "group and others' bits, in octal: " << std::oct
                                    << WEXITSTATUS(status);
  EXPECT_EQ(ReadFileBytes(path), "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
#endif
}

TEST_P(ReplacementFile, ADeviceOrAPipeIsNeverReplaced) {
  // A pipe, directly and through a link; root's save onto /dev/null would go
  // the same way.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", Path("link"));
  for (const std::string name : {"pipe", "link"}) {
    std::string message;
    EXPECT_FALSE(plat::WriteFileAtomically(Path(name), "x", 1, message)) << name;
    EXPECT_EQ(message, "Cannot create file \"" + Path(name) + "\". Not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_EQ(Entries(), (std::set<std::string>{"pipe", "link"}));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacementFile, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Unnamed") : std::string("Named");
                         });

}  // namespace
