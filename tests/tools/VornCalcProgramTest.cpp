// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the built vorn-calc as a user would, through files for its three
// streams, and keeps what it wrote.
class VornCalcProgram : public testing::Test {
 protected:
  // `environment` goes in front of the command, as "LANG=C".
  int RunProgram(const std::string& arguments, const std::string& input,
                 const std::string& environment = "") {
    // CTest runs the tests side by side: each gets its own files.
    const std::string stem = testing::TempDir() + "vorn_calc_" + std::to_string(getpid()) + "_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each stream gets a file of its own, so rows and error messages can be checked apart.
    const std::string in_path = stem + "_in.tsv";
    const std::string out_path = stem + "_out.tsv";
    const std::string err_path = stem + "_err.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it. Binary mode keeps the "\r\n" of a test as written.
    std::ofstream(in_path, std::ios::binary) << input;
    // The shell splits `arguments` and `environment`, so a test that passes a path puts its own
    // single quotes around it.
    const std::string command = environment + " '" + VORN_CALC_PROGRAM + "' " + arguments + " < '" +
                                in_path + "' > '" + out_path + "' 2> '" + err_path + "'";
    const int status = std::system(command.c_str());
    out_ = ReadAll(out_path);
    err_ = ReadAll(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    // std::system gives a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally and can equal no real code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A file that cannot be opened reads as an empty text.
  static std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string out_;
  std::string err_;
};

TEST_F(VornCalcProgram, WeighsRowsFromStandardInput) {
  // Worked through: π × (57 - 3,5) × 3,5 × 7850 / 1000000 = 4,6179, shown as 4,618. The total is
  // 4,618 × 1000 = 4618,0, so it comes from the rounded metre weight; the unrounded one would give
  // 4617,9. The second row differs only in its unit, and its failure leaves the first row's result
  // in place.
  EXPECT_EQ(3, RunProgram("",
                          "Diameter\tWall\tDensity\tGivenLength\tTotalWeightUnit\r\n"
                          "57\t3,5\t7850\t1000\tкг.\r\n"
                          "57\t3,5\t7850\t1000\tkg\r\n"));
  EXPECT_EQ(
      "Diameter\tWall\tPieceLength\tGivenWeight\tGivenWeightUnit\tGivenLength\tGivenCount\t"
      "MetreWeight\tTotalWeight\tTotalWeightUnit\tTotalLength\tTotalCount\tOutcome\n"
      "57\t3,5\t\t\tтн.\t1000\t\t4,618\t4618,0\tкг.\t1000\t\tok\n"
      "57\t3,5\t\t\tтн.\t1000\t\t\t\tkg\t\t\t"
      "error: TotalWeightUnit 'kg' is neither \"кг.\" nor \"тн.\"\n",
      out_);
  // A row that is not ok is summed up on standard error, never among the rows.
  EXPECT_EQ("vorn-calc: 1 of 2 rows failed\n", err_);

  // The empty line at the end must not count as a failed row, or the status would be 3.
  EXPECT_EQ(0, RunProgram("", "Diameter\tWall\tDensity\n57\t3,5\t7850\n\n"));
  EXPECT_EQ("", err_);
}

TEST_F(VornCalcProgram, ReadsAFileNamedOnTheCommandLine) {
  const std::string path =
      testing::TempDir() + "vorn_calc_file_" + std::to_string(getpid()) + ".tsv";
  std::ofstream(path, std::ios::binary) << "Diameter\tWall\tDensity\n57\t3,5\t7850\n";
  // Standard input carries a different table here, so the expected row can only come from the
  // named file.
  EXPECT_EQ(0, RunProgram("'" + path + "'", "Diameter\n1\n"));
  EXPECT_NE(std::string::npos, out_.find("\n57\t3,5\t\t\tтн.\t\t\t4,618\t\tтн.\t\t\tok\n"));
  EXPECT_EQ("", err_);
  // "-" is standard input.
  EXPECT_EQ(0, RunProgram("-", "Diameter\tWall\tDensity\n57\t3,5\t7850\n"));
  EXPECT_NE(std::string::npos, out_.find("\tok\n"));
  // This has to precede the next run, which names the same path and expects that it cannot be
  // opened.
  std::remove(path.c_str());

  EXPECT_EQ(1, RunProgram("'" + path + "'", ""));
  EXPECT_EQ("", out_);
  EXPECT_EQ("vorn-calc: cannot open '" + path + "': No such file or directory\n", err_);
  // The first name is taken as the file; the message names only the second.
  EXPECT_EQ(2, RunProgram("a.tsv b.tsv", ""));
  EXPECT_EQ("vorn-calc: unknown argument 'b.tsv'; see vorn-calc --help\n", err_);
}

// The help follows the locale: Russian under a Russian one, English under
// any other; it names the installed sources of the default densities.
TEST_F(VornCalcProgram, HelpFollowsTheLocale) {
  const std::string grades = VORN_GRADES_DOC;
  // The Russian cases cover LANG alone, LC_ALL over LANG, and LC_MESSAGES over LANG with a bare
  // "ru".
  for (const char* locale : {"LANG=ru_RU.UTF-8", "LC_ALL=ru_RU.UTF-8 LANG=C",
                             "LC_MESSAGES=ru LANG=en_US.UTF-8"}) {
    // LC_ALL and LC_MESSAGES outrank LANG, so inherited values are removed first; otherwise the
    // machine's own settings would decide the language.
    EXPECT_EQ(0, RunProgram("--help", "", std::string("env -u LC_ALL -u LC_MESSAGES ") + locale))
        << locale;
    for (const char* text : {"Использование: vorn-calc", "Diameter (наружный диаметр)",
                             "Пустая плотность - 0", "--version"}) {
      EXPECT_NE(std::string::npos, out_.find(text)) << locale << ": " << text;
    }
    EXPECT_NE(std::string::npos, out_.find(grades)) << locale;
    EXPECT_EQ(std::string::npos, out_.find("Usage:")) << locale;
    EXPECT_EQ("", err_);
  }
  // A German LC_ALL must beat a Russian LANG, and "rus" shows that beginning with "ru" is not
  // enough.
  for (const char* locale : {"LANG=C", "LANG=en_US.UTF-8", "LC_ALL=de_DE.UTF-8 LANG=ru_RU.UTF-8",
                             "LANG=rus", "LANG="}) {
    EXPECT_EQ(0, RunProgram("-h", "", std::string("env -u LC_ALL -u LC_MESSAGES ") + locale))
        << locale;
    for (const char* text :
         {"Usage: vorn-calc", "toggle_given", "Diameter (the outer diameter)",
          "An empty density is 0", "the weight (GivenWeight) wins", "numbers take the comma",
          "3 when every row was processed", "--version"}) {
      EXPECT_NE(std::string::npos, out_.find(text)) << locale << ": " << text;
    }
    EXPECT_NE(std::string::npos, out_.find(grades)) << locale;
    EXPECT_EQ(std::string::npos, out_.find("Использование")) << locale;
    EXPECT_EQ("", err_);
  }
}

TEST_F(VornCalcProgram, VersionIsTheProjectsOnStandardOutput) {
  EXPECT_EQ(0, RunProgram("--version", "", "LANG=C"));
  // Position 0 demands that the version line comes first, with nothing before it.
  EXPECT_EQ(0u, out_.find(std::string("vorn-calc (VORN) ") + VORN_VERSION + "\n")) << out_;
  EXPECT_NE(std::string::npos, out_.find("the VORN authors"));
  EXPECT_EQ("", err_);
}

TEST_F(VornCalcProgram, RefusesABadHeaderOrArgument) {
  // The header is judged before a row is written, so the output stays empty although a data row
  // follows.
  EXPECT_EQ(2, RunProgram("", "Diameter\tThickness\n57\t3\n"));
  EXPECT_EQ("", out_);
  EXPECT_EQ("vorn-calc: unknown column 'Thickness' in the header row\n", err_);

  EXPECT_EQ(2, RunProgram("", ""));
  EXPECT_EQ("vorn-calc: the input has no header row\n", err_);

  EXPECT_EQ(2, RunProgram("--tonnes", "Diameter\n"));
  EXPECT_EQ("", out_);
  EXPECT_EQ("vorn-calc: unknown argument '--tonnes'; see vorn-calc --help\n", err_);
}

}  // namespace
