// SPDX-License-Identifier: MIT
// The tools with input meant to hurt: NUL bytes, lines of a gigabyte,
// refused values of a megabyte, a backup that cannot be made, a table
// file that declares more records than its bytes can hold. Each is refused
// with its reason, nothing is written, and memory stays bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "tests/engine/TableBytes.h"
#include "tests/support/ScratchDir.h"
#include "tools/TIlvarTool.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
  long PeakKb = 0;  // the most memory the program had resident
};

TRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  TRun run;
  run.Status = ilvar::tool::RunIlvar(args, out, err, false);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// Runs a built program with standard input from `input` (or /dev/null) and
// its outputs to files of the scratch directory.
TRun RunProgram(const testsupport::TScratchDir& dir, const std::vector<std::string>& args,
                const std::string& input = "/dev/null") {
  const std::string out_path = dir.File("stdout");
  const std::string err_path = dir.File("stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  TRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFileBytes(out_path);
  run.Err = ReadFileBytes(err_path);
  run.PeakKb = usage.ru_maxrss;
  return run;
}

// A file of `size` bytes that starts with `head` and is zeros after it,
// without the zeros taking room on the disk.
void WriteSparse(const std::string& path, const std::string& head, std::int64_t size) {
  WriteFileBytes(path, head);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

constexpr long kMemoryBoundKb = 64 * 1024;

class ToolSafety : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  testsupport::TScratchDir dir_;
};

TEST_F(ToolSafety, ImportRefusesNulBytesAndLongLinesAndQuotesAtMost64Characters) {
  const std::string out = File("out.d");
  WriteFileBytes(out, "previous");
  const std::string x100(100, 'x');
  const std::string y100(100, 'y');
  const std::string first64 = std::string(64, 'x') + "\xE2\x80\xA6";
  std::string tsv = "MS\tKOEF\n";
  tsv += std::string("ab\0c\t7,8\n", 9);        // line 2: in a text
  tsv += std::string("Ст3\t1\0\n", 9);          // line 3: after a number
  tsv += "ok\t" + std::string(2 << 20, '9') + "\n";  // line 4: past the limit
  tsv += x100 + "\t1\n";                        // line 5: too long for the field
  tsv += "ok\t" + y100 + "\n";                  // line 6: no number
  tsv += "Ст3\t7,85\n";                         // line 7: fine
  WriteFileBytes(File("in.tsv"), tsv);
  const TRun run = RunTool({"import", "--fields", "MS:string:20;KOEF:float", File("in.tsv"), out});
  EXPECT_EQ(run.Status, 1);
  const std::string in = "ilvar: " + File("in.tsv");
  EXPECT_EQ(run.Err, in + ":2:3: MS: a NUL character, which no cell can hold\n" + in +
                         ":3:6: KOEF: a NUL character, which no cell can hold\n" + in +
                         ":4: the line is longer than 1048576 bytes\n" + in + ":5: MS: '" +
                         first64 + "' is longer than the field's 20 characters\n" + in +
                         ":6: KOEF: '" + std::string(64, 'y') +
                         "\xE2\x80\xA6' is not a valid floating point value\n"
                         "ilvar: 5 of 6 rows refused; " + out + " is not written\n");
  EXPECT_EQ(ReadFileBytes(out), "previous");

  // In the header row, a NUL or a long line stops the import at once.
  WriteFileBytes(File("head.tsv"), std::string("MS\tKO\0EF\n", 9));
  EXPECT_EQ(RunTool({"import", "--fields", "MS:string:20", File("head.tsv"), out}).Err,
            "ilvar: " + File("head.tsv") + ":1:6: a NUL character, which no cell can hold\n");
  WriteFileBytes(File("head.tsv"), "MS\t" + x100 + "\n");
  EXPECT_EQ(RunTool({"import", "--fields", "MS:string:20", File("head.tsv"), out}).Err,
            "ilvar: " + File("head.tsv") + ":1: column '" + first64 +
                "' is no field of --fields (name it in --skip to leave it out)\n");
  EXPECT_EQ(ReadFileBytes(out), "previous");
}

TEST_F(ToolSafety, CopyWithABackupThatCannotBeMadeLeavesTheTarget) {
  WriteFileBytes(File("in.tsv"), "MS\nСт3\n");
  ASSERT_EQ(RunTool({"import", "--fields", "MS:string:20", File("in.tsv"), File("src.d")}).Status,
            0);
  WriteFileBytes(File("out.d"), "previous");
  // The backup's place is taken by a folder: as a full disk would, the copy
  // to it fails.
  std::filesystem::create_directory(File("out.~d"));
  const TRun run = RunTool({"copy", "--backup", File("src.d"), File("out.d")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ilvar: Cannot create file \"" + File("out.~d") + "\". Is a directory; " +
                         File("out.d") + " is not written\n");
  EXPECT_EQ(ReadFileBytes(File("out.d")), "previous");
  std::filesystem::remove(File("out.~d"));
  EXPECT_EQ(RunTool({"copy", "--backup", File("src.d"), File("out.d")}).Status, 0);
  EXPECT_EQ(ReadFileBytes(File("out.~d")), "previous");
  EXPECT_EQ(ReadFileBytes(File("out.d")), ReadFileBytes(File("src.d")));
}

TEST_F(ToolSafety, AWriteProtectedTargetIsRefusedForAUserWithoutTheRight) {
  WriteFileBytes(File("in.tsv"), "MS\nСт3\n");
  WriteFileBytes(File("out.d"), "protected");
  ASSERT_EQ(::chmod(File("out.d").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  const std::string expected =
      "ilvar: Cannot create file \"" + File("out.d") + "\". Permission denied\n";
  const pid_t child = ::fork();
  if (child == 0) {
    // Root may write any file, as cp may: the check runs as a user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const TRun run = RunTool({"import", "--fields", "MS:string:20", File("in.tsv"), File("out.d")});
    ::_exit(run.Status == 1 && run.Err == expected ? 0 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(File("out.d")), "protected");
}

TEST_F(ToolSafety, ALongLineCostsNoMoreMemoryThanTheLimit) {
  // 256 MB of zeros after the header row: one line, never held whole.
  constexpr std::int64_t kSize = std::int64_t{256} << 20;
  WriteSparse(File("big.tsv"), "Diameter\tWall\n", kSize);
  const TRun calc = RunProgram(dir_, {VORN_CALC_PROGRAM}, File("big.tsv"));
  EXPECT_EQ(calc.Status, 2);
  EXPECT_EQ(calc.Err, "vorn-calc: line 2 is longer than 1048576 bytes\n");
  EXPECT_LT(calc.Out.size(), 1000u);
  EXPECT_LT(calc.PeakKb, kMemoryBoundKb);

  WriteSparse(File("big.tsv"), "MS\n", kSize);
  const TRun import = RunProgram(
      dir_, {ILVAR_PROGRAM, "import", "--fields", "MS:string:20", File("big.tsv"), File("out.d")});
  EXPECT_EQ(import.Status, 1);
  EXPECT_EQ(import.Err, "ilvar: " + File("big.tsv") +
                            ":2: the line is longer than 1048576 bytes\n"
                            "ilvar: 1 of 1 rows refused; " + File("out.d") + " is not written\n");
  EXPECT_LT(import.PeakKb, kMemoryBoundKb);
  EXPECT_FALSE(std::filesystem::exists(File("out.d")));
}

TEST_F(ToolSafety, ALineOfTheLimitIsTakenWhetherItEndsInLfOrCrLf) {
  // Rows whose second cell pads the line to `length` bytes before its end.
  const auto row = [](const std::string& first, const std::string& number, std::size_t length) {
    return first + "\t" + number + std::string(length - first.size() - 1 - number.size(), '0');
  };
  const std::string in = "ilvar: " + File("in.tsv");
  for (const std::string end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end.size() == 1 ? "LF" : "CR LF");
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t length = plat::kMaxLineBytes + extra;
      WriteFileBytes(File("in.tsv"), "MS\tKOEF" + end + row("\xD0\xA1\xD1\x82" "3", "7,", length) +
                                         end);
      const TRun import =
          RunTool({"import", "--fields", "MS:string:20;KOEF:float", File("in.tsv"), File("out.d")});
      EXPECT_EQ(import.Err, extra == 0 ? ""
                                       : in + ":2: the line is longer than 1048576 bytes\n"
                                              "ilvar: 1 of 1 rows refused; " +
                                             File("out.d") + " is not written\n");
      WriteFileBytes(File("calc.tsv"), "Diameter\tWall" + end + row("57", "3.", length) + end);
      const TRun calc = RunProgram(dir_, {VORN_CALC_PROGRAM}, File("calc.tsv"));
      EXPECT_EQ(calc.Err.find("longer than") != std::string::npos, extra == 1) << calc.Err;
    }
  }
}

TEST_F(ToolSafety, ATwoGigabyteFileDeclaringTooManyRecordsIsRefusedInLittleMemory) {
  // Two gigabytes of zeros after a header of 2^31-1 records: a billion empty
  // records at most, not the count declared. The file is walked, not held.
  const std::string table = File("huge.d");
  WriteSparse(table,
              ilvar::testing::Header(2147483647, 2,
                                     ilvar::testing::Description({"XXX.MS K", "XXX.KOEF f"})),
              std::int64_t{2} << 30);
  const TRun run = RunProgram(dir_, {ILVAR_PROGRAM, "info", table});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "ilvar: Error opening table: Number of records read (1073741805) does not match "
            "declared record count (2147483647)\n");
  EXPECT_LT(run.PeakKb, kMemoryBoundKb);
}

}  // namespace
