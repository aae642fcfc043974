// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileUtil.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Checks file writing, copying and path splitting against real files in a scratch directory that
// each fixture test gets for itself. A test puts bytes in place, runs one operation, then compares
// contents, permission bits, the error message and the number of directory entries, which gives
// away a forgotten temporary file. Atomic writes, copies and TReplacementFile are held to the same
// rule: the target is either replaced whole or left as it was. Some tests change state shared by
// the whole process (the umask, the file size limit, a made fault in a file call) and must put it
// back before they go on.
class FileUtilFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.File(name); }
  static void Put(const std::string& path, const std::string& bytes) {
    testsupport::WriteFileBytes(path, bytes);
  }
  static std::string Get(const std::string& path) { return testsupport::ReadFileBytes(path); }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. If
    // stat fails, the zeroed struct gives mode 0.
    EXPECT_EQ(0, ::stat(path.c_str(), &info));
    // The mask drops the file type bits, so the result compares directly with values such as 0640.
    return info.st_mode & 07777;
  }
  std::size_t EntryCount() const {
    // The iterator skips "." and ".." and does not descend, so a subdirectory counts as one entry.
    // The empty braces are the end iterator.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  // Must stay declared before dir_, which is initialised from its path.
  testsupport::TScratchDir scratch_;
  fs::path dir_{scratch_.Path()};
};

TEST_F(FileUtilFiles, WriteAtomicallyReplacesContentsAndKeepsPermissions) {
  const std::string path = Path("vorn.ini");
  Put(path, "a much longer old content than the new one");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  // A success must clear the old text, not just leave the message alone.
  std::string message = "stale";
  ASSERT_TRUE(plat::WriteFileAtomically(path, "\xEA\xE3.", 3, message)) << message;
  EXPECT_EQ("", message);
  EXPECT_EQ("\xEA\xE3.", Get(path));
  EXPECT_EQ(0640u, Mode(path));
  EXPECT_EQ(1u, EntryCount()) << "a temporary file was left behind";
}

TEST_F(FileUtilFiles, WriteAtomicallyCreatesNewFileUnderTheUmask) {
  // 0666 without the bits of 027 leaves 0640, the mode expected below.
  const mode_t old_mask = ::umask(027);
  std::string message;
  const bool ok = plat::WriteFileAtomically(Path("new.d"), "", 0, message);
  ::umask(old_mask);
  // Checked only after the umask is back, because a failing ASSERT returns from the test at once
  // and would leave the changed umask to later tests.
  ASSERT_TRUE(ok) << message;
  EXPECT_TRUE(plat::FileExists(Path("new.d")));
  EXPECT_EQ("", Get(Path("new.d")));
  EXPECT_EQ(0640u, Mode(Path("new.d")));
}

TEST_F(FileUtilFiles, WriteAtomicallyThroughSymlinkUpdatesItsTarget) {
  Put(Path("real.ini"), "old");
  fs::create_symlink(Path("real.ini"), Path("link.ini"));
  std::string message;
  ASSERT_TRUE(plat::WriteFileAtomically(Path("link.ini"), "new", 3, message)) << message;
  // Renaming a new file onto the link's own path would have turned the link into a plain file.
  EXPECT_TRUE(fs::is_symlink(Path("link.ini")));
  EXPECT_EQ("new", Get(Path("real.ini")));
}

TEST_F(FileUtilFiles, WriteAtomicallyReportsWhyItCannot) {
  std::string message;
  const std::string nowhere = Path("no-dir/vorn.ini");
  EXPECT_FALSE(plat::WriteFileAtomically(nowhere, "x", 1, message));
  EXPECT_EQ("Cannot create file \"" + nowhere + "\". No such file or directory", message);
  fs::create_directory(Path("sub"));
  EXPECT_FALSE(plat::WriteFileAtomically(Path("sub"), "x", 1, message));
  EXPECT_EQ("Cannot create file \"" + Path("sub") + "\". Is a directory", message);
  EXPECT_TRUE(fs::is_directory(Path("sub")));
  EXPECT_EQ(1u, EntryCount());
}

TEST_F(FileUtilFiles, CopyFileOverReplacesTheTargetWhole) {
  // The length is given because the zero byte would otherwise end the text after "new".
  Put(Path("ms.d"), std::string("new\0bytes", 9));
  Put(Path("ms.~d"), "an older and longer backup");
  ASSERT_EQ(0, ::chmod(Path("ms.~d").c_str(), 0600));
  std::string message;
  ASSERT_TRUE(plat::CopyFileOver(Path("ms.d"), Path("ms.~d"), message)) << message;
  EXPECT_EQ(std::string("new\0bytes", 9), Get(Path("ms.~d")));
  // A target that already exists keeps its own mode, here 0600, whatever the source has.
  EXPECT_EQ(0600u, Mode(Path("ms.~d")));
  // A new copy takes the source's permissions.
  ASSERT_EQ(0, ::chmod(Path("ms.d").c_str(), 0604));
  ASSERT_TRUE(plat::CopyFileOver(Path("ms.d"), Path("copy.d"), message)) << message;
  EXPECT_EQ(0604u, Mode(Path("copy.d")));
  // Onto itself leaves the file as it was.
  ASSERT_TRUE(plat::CopyFileOver(Path("ms.d"), Path("ms.d"), message)) << message;
  EXPECT_EQ(std::string("new\0bytes", 9), Get(Path("ms.d")));
  EXPECT_EQ(3u, EntryCount());
}

TEST_F(FileUtilFiles, CopyFileOverFromMissingSourceKeepsTheTarget) {
  Put(Path("ms.~d"), "backup");
  std::string message;
  EXPECT_FALSE(plat::CopyFileOver(Path("ms.d"), Path("ms.~d"), message));
  EXPECT_EQ("Cannot open file \"" + Path("ms.d") + "\". No such file or directory", message);
  EXPECT_EQ("backup", Get(Path("ms.~d")));
  EXPECT_FALSE(plat::CopyFileOver(dir_.string(), Path("x.d"), message));
  EXPECT_EQ("Cannot open file \"" + dir_.string() + "\". Is a directory", message);
  // The refusal has to come before the target is created.
  EXPECT_FALSE(plat::FileExists(Path("x.d")));
}

TEST_F(FileUtilFiles, AReplacementFileReplacesTheTargetOnlyWhenCommitted) {
  const std::string path = Path("ms.d");
  Put(path, "an older and longer content");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  std::string message = "stale";
  {
    // With a named temporary, as file systems without unnamed ones have it,
    // the pieces are seen beside the target.
    plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, EOPNOTSUPP);
    // The fault is set before Open, which is where the temporary file is made, and cleared right
    // after it so that later opens are not affected.
    plat::TReplacementFile file;
    ASSERT_TRUE(file.Open(path, message)) << message;
    plat::SetFileCallFault(plat::TFileCall::UnnamedTemporary, 0);
    EXPECT_EQ("", message);
    file.Write("xello", 5, true);
    // Seven bytes: the six of the literal and its closing zero. With the five before them the file
    // ends up 12 bytes long.
    file.Write(std::string(" w\0rld", 7).data(), 7);
    // Overwrites the "x" at the start; the length stays the same.
    file.WriteAt(0, "h", 1);
    EXPECT_TRUE(file.Good());
    // Until the commit the target is the old file, the pieces beside it.
    EXPECT_EQ("an older and longer content", Get(path));
    EXPECT_EQ(2u, EntryCount());
    ASSERT_TRUE(file.Commit(message)) << message;
  }
  EXPECT_EQ("", message);
  EXPECT_EQ(std::string("hello w\0rld", 12), Get(path));
  EXPECT_EQ(0640u, Mode(path));
  EXPECT_EQ(1u, EntryCount());
  {
    plat::TReplacementFile file;
    ASSERT_TRUE(file.Open(path, message)) << message;
    // No Commit follows, so the end of the scope must drop the pieces and leave the target as it
    // was.
    file.Write("abandoned", 9);
  }
  EXPECT_EQ(std::string("hello w\0rld", 12), Get(path));
  EXPECT_EQ(1u, EntryCount()) << "a temporary file was left behind";
}

TEST_F(FileUtilFiles, AReplacementFileReportsWhyItCannot) {
  std::string message;
  // The same object goes through two failed opens and then a good one, so a failed Open must leave
  // it usable.
  plat::TReplacementFile file;
  const std::string nowhere = Path("no-dir/ms.d");
  EXPECT_FALSE(file.Open(nowhere, message));
  EXPECT_EQ("Cannot create file \"" + nowhere + "\". No such file or directory", message);
  fs::create_directory(Path("sub"));
  EXPECT_FALSE(file.Open(Path("sub"), message));
  EXPECT_EQ("Cannot create file \"" + Path("sub") + "\". Is a directory", message);

  // A write that fails is kept and told by the commit; the target stays.
  const std::string path = Path("ms.d");
  Put(path, "previous");
  ASSERT_TRUE(file.Open(path, message)) << message;
  {
    // The file may not pass 4 bytes: the write fails with EFBIG instead of
    // ending the process.
    void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit limit = old_limit;
    // Only the soft limit is lowered; an unprivileged process can raise it again up to the
    // unchanged hard limit.
    limit.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    file.Write("12345678", 8);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
  }
  EXPECT_FALSE(file.Good());
  // The limit is lifted again by now, but the first failure sticks: Commit still reports "File too
  // large".
  file.Write("9", 1);
  EXPECT_FALSE(file.Commit(message));
  EXPECT_EQ("Cannot write file \"" + path + "\". File too large", message);
  EXPECT_EQ("previous", Get(path));
  EXPECT_EQ(2u, EntryCount());  // the file and the directory "sub"
}

TEST_F(FileUtilFiles, FileExistsOnlyForFiles) {
  Put(Path("ms.d"), "");
  EXPECT_TRUE(plat::FileExists(Path("ms.d")));
  EXPECT_FALSE(plat::FileExists(Path("other.d")));
  EXPECT_FALSE(plat::FileExists(dir_.string()));
}

TEST(FileUtil, PathPartsUseTheSlash) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* backup;  // ChangeFileExt(path, ".~d")
  };
  // Only a dot in the last path part starts an extension, so "/da.ta/ms" gets one appended, and
  // only the last extension is replaced: "b.c.d" becomes "b.c.~d".
  const Case cases[] = {
      {"ms.d", "ms.d", "", "ms.~d"},
      {"/data/ms.d", "ms.d", "/data/", "/data/ms.~d"},
      {"/data/tables", "tables", "/data/", "/data/tables.~d"},
      {"/da.ta/ms", "ms", "/da.ta/", "/da.ta/ms.~d"},
      {"a/b.c.d", "b.c.d", "a/", "a/b.c.~d"},
      {"/data/", "", "/data/", "/data/.~d"},
      {"", "", "", ".~d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, plat::ExtractFileName(c.path)) << c.path;
    EXPECT_EQ(c.dir, plat::ExtractFilePath(c.path)) << c.path;
    EXPECT_EQ(c.backup, plat::ChangeFileExt(c.path, ".~d")) << c.path;
  }
  EXPECT_EQ("/data/", plat::IncludeTrailingPathDelimiter("/data"));
  EXPECT_EQ("/data/", plat::IncludeTrailingPathDelimiter("/data/"));
  // An empty path stays empty; adding the slash would turn it into the root directory.
  EXPECT_EQ("", plat::IncludeTrailingPathDelimiter(""));
}

}  // namespace
