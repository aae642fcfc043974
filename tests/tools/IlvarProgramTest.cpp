// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tools/TIlvarTool.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Runs the built ilvar as a user would, with its output and errors in
// files; the shell command may set limits before it starts.
struct TProgramRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TProgramRun RunProgram(const testsupport::TScratchDir& dir, const std::string& arguments,
                       const std::string& prefix = "") {
  const std::string out_path = dir.File("stdout");
  const std::string err_path = dir.File("stderr");
  const std::string command = prefix + "exec '" + ILVAR_PROGRAM + "' " + arguments + " > '" +
                              out_path + "' 2> '" + err_path + "'";
  const int status = std::system(command.c_str());
  TProgramRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFileBytes(out_path);
  run.Err = ReadFileBytes(err_path);
  return run;
}

// A table of `rows` records with a text, a number and a memo each, made by
// the tool itself.
void MakeTable(const testsupport::TScratchDir& dir, const std::string& name, int rows) {
  std::string tsv = "MS\tKOEF\tNOTE\n";
  for (int i = 0; i < rows; ++i) {
    tsv += "Марка " + std::to_string(i) + "\t" + std::to_string(7000 + i % 1000) + ",5\t" +
           "запись " + std::to_string(i) + " с примечанием подлиннее\n";
  }
  WriteFileBytes(dir.File(name + ".tsv"), tsv);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(0, ilvar::tool::RunIlvar({"import", "--fields", "MS:string:20;KOEF:float;NOTE:memo",
                                      dir.File(name + ".tsv"), dir.File(name)},
                                     out, err, false))
      << err.str();
}

// A started `ilvar copy`, its streams to /dev/null.
pid_t StartCopy(const std::string& from, const std::string& to) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(ILVAR_PROGRAM, ILVAR_PROGRAM, "copy", from.c_str(), to.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(IlvarProgram, TablesGoToStandardOutputAndMessagesToStandardError) {
  testsupport::TScratchDir dir;
  WriteFileBytes(dir.File("g.tsv"), "MS\tKOEF\nСт3сп\t7850\n");
  TProgramRun run = RunProgram(dir, "import --fields 'MS:string:20;KOEF:float' '" +
                                        dir.File("g.tsv") + "' '" + dir.File("g.d") + "'");
  EXPECT_EQ(0, run.Status);
  EXPECT_EQ("", run.Out);
  EXPECT_EQ("", run.Err);

  run = RunProgram(dir, "dump '" + dir.File("g.d") + "'");
  EXPECT_EQ(0, run.Status);
  EXPECT_EQ("MS\tKOEF\nСт3сп\t7850\n", run.Out);
  EXPECT_EQ("", run.Err);

  run = RunProgram(dir, "dump '" + dir.File("none.d") + "'");
  EXPECT_EQ(1, run.Status);
  EXPECT_EQ("", run.Out);
  EXPECT_EQ("ilvar: Error opening file " + dir.File("none.d") + "\n", run.Err);

  run = RunProgram(dir, "--help");
  EXPECT_EQ(0, run.Status);
  EXPECT_NE(std::string::npos, run.Out.find("Usage:"));
}

TEST(IlvarProgram, AFailedWriteKeepsTheOldOut) {
  testsupport::TScratchDir dir;
  MakeTable(dir, "big.d", 2000);
  WriteFileBytes(dir.File("out.d"), "old");
  // A file size limit makes the write fail part way; the signal it raises
  // is ignored so that the write reports the error.
  const TProgramRun run =
      RunProgram(dir, "copy '" + dir.File("big.d") + "' '" + dir.File("out.d") + "'",
                 "trap '' XFSZ; ulimit -f 8; ");
  EXPECT_EQ(1, run.Status);
  EXPECT_EQ("ilvar: Cannot write file \"" + dir.File("out.d") + "\". File too large\n", run.Err);
  EXPECT_EQ("old", ReadFileBytes(dir.File("out.d")));
}

// However late a copy is stopped, the file it saves to is the old one or
// the new one, whole.
TEST(IlvarProgram, AKilledCopyLeavesTheOldOrTheNewFileWhole) {
  testsupport::TScratchDir dir;
  MakeTable(dir, "big.d", 100000);
  const std::string source = dir.File("big.d");
  const std::string target = dir.File("out.d");
  const std::string old_bytes = "an older table";
  const std::string new_bytes = ReadFileBytes(source);

  // How long one whole copy takes here, to spread the kills over it.
  WriteFileBytes(target, old_bytes);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(StartCopy(source, target), &status, 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(new_bytes, ReadFileBytes(target));
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();

  std::mt19937 random(20261219);
  std::uniform_int_distribution<long long> moment(0, span + span / 4);
  int old_kept = 0;
  int new_found = 0;
  for (int i = 0; i < 40; ++i) {
    WriteFileBytes(target, old_bytes);
    const long long delay = moment(random);
    const pid_t pid = StartCopy(source, target);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    const std::string found = ReadFileBytes(target);
    if (found == old_bytes) {
      ++old_kept;
    } else {
      ASSERT_EQ(new_bytes.size(), found.size()) << "killed after " << delay << " us";
      ASSERT_TRUE(found == new_bytes) << "killed after " << delay << " us";
      ++new_found;
    }
  }
  EXPECT_EQ(40, old_kept + new_found);
  // The source is only read.
  EXPECT_EQ(new_bytes, ReadFileBytes(source));
}

TEST(IlvarProgram, DrawsAProgressBarOnATerminal) {
  testsupport::TScratchDir dir;
  MakeTable(dir, "big.d", 3000);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(ILVAR_PROGRAM, ILVAR_PROGRAM, "copy", dir.File("big.d").c_str(),
          dir.File("out.d").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(master, buffer, sizeof(buffer))) > 0)
    shown.append(buffer, static_cast<std::size_t>(got));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The terminal turns each line end into CR LF.
  EXPECT_NE(std::string::npos,
            shown.find(ilvar::tool::ProgressFrame("ilvar: " + dir.File("big.d"), 100) + "\r\n"))
      << shown;
  EXPECT_NE(std::string::npos,
            shown.find(ilvar::tool::ProgressFrame("ilvar: " + dir.File("out.d"), 50)))
      << shown;
}

}  // namespace
