// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "platform/ProgramInfo.h"
#include "tests/engine/TableBytes.h"
#include "tests/support/ScratchDir.h"
#include "tools/TIlvarTool.h"

namespace ilvar::tool {
namespace {

using ilvar::testing::Bytes;
using ilvar::testing::Description;
using ilvar::testing::DoubleBytes;
using ilvar::testing::Finish;
using ilvar::testing::Header;
using ilvar::testing::Le16;
using ilvar::testing::Le32;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The worked example of the table file: MS "20" with KOEF 7.85, MS "45"
// with KOEF 0, in 54 bytes.
const std::string kExampleTable(
    "\x36\x00\x00\x00S\x02\x00\x00\x00\x02\x00\x00\x00\x15\x00\x00\x00"
    "XXX.MS K\x12XXX.KOEF f\x12\x14"
    "\x02\x08"
    "20"
    "\x66\x66\x66\x66\x66\x66\x1f\x40"
    "\x02\x00"
    "45",
    54);

// The two string sizes lie on either side of 35, the limit of smallstr, so that both the short and
// the long kind of text field are covered. The int64 value in the row below, 9007199254740993, is
// 2^53 + 1, which a double cannot hold: it would come back changed if it passed through one.
constexpr const char* kAllTypes =
    "S:string:20;L:string:60;I:integer;SI:smallint;I64:int64;B:boolean;F:float;C:currency;"
    "D:date;T:time;DT:datetime;A:autoinc;BL:blob;M:memo;FM:fmtmemo;G:graphic";

// The columns stand in the order of kAllTypes. Dump writes fields in table order, so the import's
// text can be compared with the dump's as a whole.
constexpr const char* kAllTypesHeader = "S\tL\tI\tSI\tI64\tB\tF\tC\tD\tT\tDT\tA\tBL\tM\tFM\tG\n";
// Every type with a value, in the forms dump writes: escapes in the texts,
// hexadecimal BLOB and graphic values.
constexpr const char* kAllTypesRow =
    "текст\\tс табом\tдлинный текст больше тридцати пяти символов, да\t42\t-7\t"
    "9007199254740993\tTrue\t7,85\t12,5\t31.12.2005\t14:30:25\t31.12.2005 14:30:25\t\t"
    "00ff10\tстрока\\nвторая \\\\ конец\t{\\\\rtf1}\t89504e47\n";

// One run of the tool in this process, with what it wrote.
struct TRun {
  // No test expects -1. The statuses they do expect are 0 for success, 1 for a run that failed and
  // 2 for a command line that was refused.
  int Status = -1;
  std::string Out;
  std::string Err;
};

// With `terminal` false no progress is drawn, so Err holds messages only and the tests can compare
// it exactly. Pass true only to look at the progress bar.
TRun RunTool(const std::vector<std::string>& args, bool terminal = false) {
  std::ostringstream out;
  std::ostringstream err;
  TRun run;
  run.Status = RunIlvar(args, out, err, terminal);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// Googletest makes a new fixture object for each test, so each one starts with an empty directory
// and may reuse names such as out.d without meeting another test's files.
class IlvarTool : public ::testing::Test {
 protected:
  // This only builds the path. Tests also use it for files that must not exist, such as none.d.
  std::string File(const std::string& name) const { return dir_.File(name); }
  // A file with these bytes in the scratch directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    // A file of the same name is replaced, not appended to.
    WriteFileBytes(File(name), bytes);
    return File(name);
  }

  testsupport::TScratchDir dir_;
};

TEST_F(IlvarTool, DumpsTheExampleTable) {
  const TRun run = RunTool({"dump", Write("ms.d", kExampleTable)});
  EXPECT_EQ(0, run.Status);
  // Dump writes the number with a decimal comma whatever the locale of the test, and a number with
  // no stored value as 0, not as an empty cell.
  EXPECT_EQ("MS\tKOEF\n20\t7,85\n45\t0\n", run.Out);
  EXPECT_EQ("", run.Err);
}

TEST_F(IlvarTool, InfoListsFieldsRecordsNotesAndSize) {
  // The notes are five bytes with a tab in the middle, which info must escape or the line would
  // gain a cell. In the first field's definition the text after the first tilde is the default,
  // 20, and all after the second is the extra part. That part has a tilde of its own, which must
  // stay in it: при~м.
  const std::string bytes =
      Finish(Header(2, 2, Description({"Q.MS K~20~\xef\xf0\xe8~\xec", "XXX.KOEF f"})) + "*" +
             Le16(5) + "no\tte" + Bytes({2, 0}) + "20" + Bytes({2, 0}) + "45");
  // The assertion below stops the test if the hand-built table does not open, and prints the
  // tool's message as the reason.
  const TRun run = RunTool({"info", Write("notes.d", bytes)});
  ASSERT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ("file\t" + File("notes.d") +
                "\n"
                "size\t" +
                std::to_string(bytes.size()) +
                " bytes\n"
                "records\t2\n"
                "notes\tno\\tte\n"
                "fields\t2\n"
                "no\torigin\tname\ttype\tletter\tsize\tdefault\textra\n"
                "1\tQ\tMS\tSmallStr\tK\t20\t20\tпри~м\n"
                "2\tXXX\tKOEF\tDouble\tf\t0\t\t\n",
            run.Out);
  EXPECT_EQ("", run.Err);
}

TEST_F(IlvarTool, ImportThenDumpGivesEveryTypeBack) {
  const std::string tsv = std::string(kAllTypesHeader) + kAllTypesRow;
  // The table is made and read by separate runs, so the values have to survive in the file itself
  // and not just in memory.
  const TRun import =
      RunTool({"import", "--fields", kAllTypes, Write("all.tsv", tsv), File("all.d")});
  ASSERT_EQ(0, import.Status) << import.Err;
  EXPECT_EQ("", import.Out);
  EXPECT_EQ("", import.Err);
  const TRun dump = RunTool({"dump", File("all.d")});
  ASSERT_EQ(0, dump.Status) << dump.Err;
  // The AutoInc column reads 0: its numbers only come from a file.
  std::string row = kAllTypesRow;
  // The two tabs before 00ff10 enclose the empty AutoInc cell. The search includes the hex digits
  // to find that very place, and 8 is the length of what is replaced: two tabs and six digits.
  row.replace(row.find("\t\t00ff10"), 8, "\t0\t00ff10");
  EXPECT_EQ(std::string(kAllTypesHeader) + row, dump.Out);

  // Only the numbers, letters and sizes of two fields are checked here: the long string keeps its
  // size of 60, while a graphic field, which has none, shows 0.
  const TRun info = RunTool({"info", File("all.d")});
  EXPECT_NE(std::string::npos, info.Out.find("2\tXXX\tL\tString\ts\t60\t\t\n")) << info.Out;
  EXPECT_NE(std::string::npos, info.Out.find("16\tXXX\tG\tGraphic\tg\t0\t\t\n")) << info.Out;
}

// The table is built by hand because import takes no AutoInc number other than 0. An empty AutoInc
// or integer reads as 0, while an empty memo stays an empty cell, hence the two tabs in a row in
// both lines.
TEST_F(IlvarTool, DumpsAnAutoIncNumberAndEmptyValuesOfATableFile) {
  // AutoInc 5 and an empty memo, then a record with every value empty.
  const std::string bytes = Finish(Header(2, 3, Description({"XXX.A a", "XXX.M m", "XXX.N i"})) +
                                   Bytes({4, 0, 0}) + Le32(5) + Bytes({0, 0, 0}));
  const TRun run = RunTool({"dump", Write("auto.d", bytes)});
  ASSERT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ("A\tM\tN\n5\t\t0\n0\t\t0\n", run.Out);
}

TEST_F(IlvarTool, ImportRefusesAnAutoIncNumberItWouldLose) {
  const TRun run =
      RunTool({"import", "--fields", "A:autoinc", Write("a.tsv", "A\n0\n\n7\n"), File("a.d")});
  EXPECT_EQ(1, run.Status);
  EXPECT_EQ("ilvar: " + File("a.tsv") +
                ":4: A: '7': an AutoInc field takes no value through the dataset; leave it "
                "empty\n"
                "ilvar: 1 of 3 rows refused; " +
                File("a.d") + " is not written\n",
            run.Err);
}

TEST_F(IlvarTool, DumpSortedShowsTheKeyOrderAndCopySortedWritesIt) {
  // The rows are in neither order to begin with. By KOEF they come out as а, в, б and by MS as а,
  // б, в, so the three orders cannot be mistaken for one another.
  const std::string tsv = "MS\tKOEF\nб\t3\nа\t1\nв\t2\n";
  ASSERT_EQ(0, RunTool({"import", "--fields", "MS:string:20;KOEF:float", Write("t.tsv", tsv),
                        File("t.d")})
                   .Status);
  EXPECT_EQ("MS\tKOEF\nа\t1\nв\t2\nб\t3\n", RunTool({"dump", "--sorted", "KOEF", File("t.d")}).Out);
  EXPECT_EQ("MS\tKOEF\nа\t1\nб\t3\nв\t2\n", RunTool({"dump", "--sorted", "MS", File("t.d")}).Out);
  // The file itself keeps its order.
  EXPECT_EQ(tsv, RunTool({"dump", File("t.d")}).Out);

  ASSERT_EQ(0, RunTool({"copy", "--sorted", "MS", File("t.d"), File("sorted.d")}).Status);
  // This dump has no --sorted, so the order it shows is the one stored by the copy.
  EXPECT_EQ("MS\tKOEF\nа\t1\nб\t3\nв\t2\n", RunTool({"dump", File("sorted.d")}).Out);

  // Whether a field exists is known only from the table, so this is a failed run with status 1 and
  // not a refused command line with status 2.
  const TRun unknown = RunTool({"dump", "--sorted", "Grade", File("t.d")});
  EXPECT_EQ(1, unknown.Status);
  EXPECT_EQ("ilvar: Field 'Grade' not found\n", unknown.Err);
}

TEST_F(IlvarTool, CopyWritesTheSameBytesAndBackupKeepsThePreviousOut) {
  const std::string source = Write("ms.d", kExampleTable);
  // The earlier file is a table with no records. Its bytes differ from the example's, so the
  // checks below can tell which of the two ended up where.
  const std::string old_out = Finish(Header(0, 1, Description({"XXX.X i"})));
  Write("out.d", old_out);
  ASSERT_EQ(0, RunTool({"copy", "--backup", source, File("out.d")}).Status);
  EXPECT_EQ(kExampleTable, ReadFileBytes(File("out.d")));
  // The backup's name puts a tilde before the extension: out.d becomes out.~d.
  EXPECT_EQ(old_out, ReadFileBytes(File("out.~d")));
  // Without --backup the previous copy is left as it was.
  ASSERT_EQ(0, RunTool({"copy", source, File("out.d")}).Status);
  // By now out.d holds the example table. Had the second copy made a backup, out.~d would hold the
  // example too and not the older table.
  EXPECT_EQ(old_out, ReadFileBytes(File("out.~d")));
}

TEST_F(IlvarTool, AMissingFileIsAnErrorOfItsOwn) {
  for (const char* command : {"info", "dump"}) {
    const TRun run = RunTool({command, File("none.d")});
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("", run.Out);
    EXPECT_EQ("ilvar: Error opening file " + File("none.d") + "\n", run.Err);
  }
  const TRun copy = RunTool({"copy", File("none.d"), File("out.d")});
  EXPECT_EQ(1, copy.Status);
  // A stream that is not good could not open the file, which here means that the failed copy left
  // no out.d behind.
  EXPECT_FALSE(std::ifstream(File("out.d")).good());
  const TRun import = RunTool({"import", "--fields", "A:integer", File("none.tsv"), File("out.d")});
  EXPECT_EQ(1, import.Status);
  // The text file is not opened as a table, so its message is worded differently and ends with the
  // system's reason.
  EXPECT_EQ("ilvar: cannot open file " + File("none.tsv") + ": No such file or directory\n",
            import.Err);
}

TEST_F(IlvarTool, ADamagedFileIsRefusedOrOpenedPartially) {
  // The example cut inside the second record's values.
  const std::string damaged = kExampleTable.substr(0, 53);
  const std::string path = Write("cut.d", damaged);
  for (const char* command : {"info", "dump"}) {
    const TRun run = RunTool({command, path});
    EXPECT_EQ(1, run.Status) << command;
    // Nothing may be printed before the damage is found, or a reader of standard output would take
    // the first record for the whole table.
    EXPECT_EQ("", run.Out) << command;
    EXPECT_EQ("ilvar: Error opening table: Unexpected end of buffer\n", run.Err) << command;
  }
  const TRun refused = RunTool({"copy", path, File("out.d")});
  EXPECT_EQ(1, refused.Status);
  EXPECT_EQ("ilvar: Error opening table: Unexpected end of buffer\n", refused.Err);
  EXPECT_FALSE(std::ifstream(File("out.d")).good());

  // With --partial the run counts as a success: the records before the damage go to standard
  // output, and the damage is still named on standard error together with the file.
  const TRun partial = RunTool({"dump", "--partial", path});
  EXPECT_EQ(0, partial.Status);
  EXPECT_EQ("MS\tKOEF\n20\t7,85\n", partial.Out);
  EXPECT_EQ("ilvar: " + path + ": Unexpected end of buffer\n", partial.Err);

  // Salvage: the records before the damage make a sound file.
  const TRun salvage = RunTool({"copy", "--partial", path, File("fixed.d")});
  EXPECT_EQ(0, salvage.Status);
  EXPECT_EQ("ilvar: " + path + ": Unexpected end of buffer\n", salvage.Err);
  // This run has no --partial and must stay silent, which shows that the salvaged file is complete
  // in itself.
  const TRun fixed = RunTool({"dump", File("fixed.d")});
  EXPECT_EQ(0, fixed.Status);
  EXPECT_EQ("MS\tKOEF\n20\t7,85\n", fixed.Out);
  EXPECT_EQ("", fixed.Err);

  // A file read is never changed, whatever became of its reading.
  EXPECT_EQ(damaged, ReadFileBytes(path));

  // Damage that even a partial open cannot pass.
  std::string bad_kind = kExampleTable;
  // Byte 4, an S in the example, belongs to the start of the file, before the fields and records.
  // With it wrong there is no record to fall back on, so --partial does not help.
  bad_kind[4] = 'X';
  const TRun kind = RunTool({"info", "--partial", Write("kind.d", bad_kind)});
  EXPECT_EQ(1, kind.Status);
  EXPECT_EQ("ilvar: Error opening table: Buffer structure corruption!\n", kind.Err);
}

TEST_F(IlvarTool, ImportReportsEveryRefusedRowWithItsLineAndWritesNothing) {
  // OUT holds a good table beforehand, so the last check can show that a refused import leaves it
  // as it was.
  const std::string out = Write("out.d", kExampleTable);
  const std::string tsv =
      "MS\tKOEF\n"
      "20\t7,85\n"
      "ab\tx1\n"
      "Ω\t3\n"
      "abcdefghijklmnopqrstuvwxyz\t1\n"
      "45\t7850\t9\n"
      "\xd1\t1\n";
  const TRun run =
      RunTool({"import", "--fields", "MS:string:20;KOEF:float", Write("bad.tsv", tsv), out});
  EXPECT_EQ(1, run.Status);
  const std::string name = File("bad.tsv");
  EXPECT_EQ("ilvar: " + name + ":3: KOEF: 'x1' is not a valid floating point value\n" + "ilvar: " +
                name + ":4: MS: 'Ω': the character \"Ω\" (U+03A9) has no Windows-1251 byte\n" +
                "ilvar: " + name +
                ":5: MS: 'abcdefghijklmnopqrstuvwxyz' is longer than the field's 20 characters\n" +
                "ilvar: " + name + ":6: 3 cells where the header row has 2\n" + "ilvar: " + name +
                ":7: MS: '\xd1': malformed UTF-8\n" + "ilvar: 5 of 6 rows refused; " + out +
                " is not written\n",
            run.Err);
  EXPECT_EQ(kExampleTable, ReadFileBytes(out));
}

TEST_F(IlvarTool, ImportTakesOnlyColumnsThatNameFields) {
  // KOEF stands before MS here but after it in --fields. Columns are matched by name, so the table
  // and its dump follow the field list and not the text.
  const std::string tsv = "KOEF\tBasis\tMS\n7850\tтаблицы\tСт3сп\n";
  const std::string path = Write("g.tsv", tsv);
  const TRun extra = RunTool({"import", "--fields", "MS:string:20;KOEF:float", path, File("g.d")});
  EXPECT_EQ(1, extra.Status);
  EXPECT_EQ("ilvar: " + path +
                ":1: column 'Basis' is no field of --fields (name it in --skip to leave it out)\n",
            extra.Err);
  // The name given to --skip is matched without case: basis leaves out the column Basis.
  const TRun skipped = RunTool(
      {"import", "--fields", "MS:string:20;KOEF:float", "--skip", "basis", path, File("g.d")});
  ASSERT_EQ(0, skipped.Status) << skipped.Err;
  EXPECT_EQ("MS\tKOEF\nСт3сп\t7850\n", RunTool({"dump", File("g.d")}).Out);

  // Header names are matched without case as well, so MS and ms are two columns for one field. The
  // message quotes the second.
  const TRun twice = RunTool(
      {"import", "--fields", "MS:string:20", Write("t.tsv", "MS\tms\na\tb\n"), File("t.d")});
  EXPECT_EQ(1, twice.Status);
  EXPECT_EQ("ilvar: " + File("t.tsv") + ":1: field 'ms' has two columns\n", twice.Err);
}

TEST_F(IlvarTool, AnOutThatCannotBeWrittenIsReported) {
  // Missing directories are not created for OUT. The message names the path as it was given and
  // adds the system's reason.
  const TRun run = RunTool({"copy", Write("ms.d", kExampleTable), File("no/such/dir/out.d")});
  EXPECT_EQ(1, run.Status);
  EXPECT_EQ("ilvar: Cannot create file \"" + File("no/such/dir/out.d") +
                "\". No such file or directory\n",
            run.Err);
}

TEST_F(IlvarTool, RefusesABadCommandLine) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Err;
  };
  // The files named here are never made. The expected messages are all about the command line, so
  // it has to be checked in full, the field list included, before a file is opened.
  const std::vector<TCase> cases = {
      {{}, "ilvar: no command; see ilvar --help\n"},
      {{"frob"}, "ilvar: unknown command 'frob'; see ilvar --help\n"},
      {{"dump"}, "ilvar: dump takes one file; see ilvar --help\n"},
      {{"copy", "a.d"}, "ilvar: copy takes two files; see ilvar --help\n"},
      {{"dump", "--backup", "a.d"}, "ilvar: unknown option '--backup' of dump; see ilvar --help\n"},
      {{"import", "--partial", "a", "b"},
       "ilvar: unknown option '--partial' of import; see ilvar --help\n"},
      {{"dump", "a.d", "--sorted"}, "ilvar: --sorted needs a value; see ilvar --help\n"},
      {{"import", "a.tsv", "b.d"},
       "ilvar: import needs --fields, such as --fields 'MS:string:20;KOEF:float'; see ilvar "
       "--help\n"},
      {{"import", "--fields", "MS:text", "a.tsv", "b.d"},
       "ilvar: --fields: unknown field type 'text' in 'MS:text'; see ilvar --help\n"},
  };
  // Some cases have no arguments to show, so the expected message serves to name the case in a
  // failure.
  for (const TCase& c : cases) {
    const TRun run = RunTool(c.Args);
    EXPECT_EQ(2, run.Status) << c.Err;
    EXPECT_EQ(c.Err, run.Err);
    EXPECT_EQ("", run.Out);
  }
}

// The help follows the locale (LC_ALL, then LC_MESSAGES, then LANG):
// Russian under a Russian one, English under any other, each naming every
// field type.
TEST_F(IlvarTool, HelpFollowsTheLocaleAndNamesEveryType) {
  // A null pointer means the variable is not set, while an empty string sets it to nothing. The
  // two differ for setenv but must be treated alike: in the third case the empty LC_ALL is passed
  // over and LC_MESSAGES decides.
  struct TCase {
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    bool Russian;
  };
  // The German LC_ALL wins over a Russian LANG, since the first variable with a value decides
  // alone. The value rus must give English: the language has to be ru as a whole, not just start
  // with it.
  const TCase cases[] = {
      {nullptr, nullptr, "ru_RU.UTF-8", true},  {"ru_RU.UTF-8", nullptr, "C", true},
      {"", "ru", "en_US.UTF-8", true},          {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "en_US.UTF-8", false}, {"de_DE.UTF-8", nullptr, "ru_RU.UTF-8", false},
      {nullptr, nullptr, "rus", false},         {nullptr, nullptr, nullptr, false},
  };
  // The 1 makes setenv replace a value that is already there; with 0 the value from the case
  // before would stay.
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  // All three variables are set or cleared for each case, so nothing is carried over. The tool
  // runs in this process and sees the changes at once.
  for (const TCase& c : cases) {
    set("LC_ALL", c.LcAll);
    set("LC_MESSAGES", c.LcMessages);
    set("LANG", c.Lang);
    // The null check is needed because building a string from a null pointer is undefined.
    const std::string where = std::string("LANG=") + (c.Lang ? c.Lang : "(unset)");
    const TRun run = RunTool({"--help"});
    EXPECT_EQ(0, run.Status) << where;
    // This check and the next compare in both directions, so a help text that held both languages
    // would fail just as one in the wrong language would.
    EXPECT_EQ(c.Russian, run.Out.find("Использование:") != std::string::npos) << where;
    EXPECT_EQ(!c.Russian, run.Out.find("Usage:") != std::string::npos) << where;
    for (const char* text : {"ilvar import --fields", "--partial", "--backup", "--version",
                             "fmtmemo", "smallstr:N"}) {
      EXPECT_NE(std::string::npos, run.Out.find(text)) << where << ": " << text;
    }
    EXPECT_NE(std::string::npos, run.Out.find(c.Russian ? "Код выхода:" : "Exit status:"))
        << where;
    // The note under the types too is in the one language only.
    EXPECT_EQ(c.Russian, run.Out.find("хранится как smallstr") != std::string::npos) << where;
    EXPECT_EQ(!c.Russian, run.Out.find("is kept as smallstr") != std::string::npos) << where;
    // The limit import refuses a line past, as vorn-calc --help words it.
    EXPECT_NE(std::string::npos,
              run.Out.find((c.Russian ? "1 МиБ (" : "1 MiB (") +
                           std::to_string(plat::kMaxLineBytes) + (c.Russian ? " байт)" : " bytes)")))
        << where;
  }
  // The checks in the loop do not return from the test on failure, so this is reached either way,
  // and later tests in the process do not run under the last case's locale.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

TEST_F(IlvarTool, VersionIsTheProjects) {
  const TRun run = RunTool({"--version"});
  EXPECT_EQ(0, run.Status);
  // Position 0 means that the output has to begin with this line; more may follow it.
  EXPECT_EQ(0u, run.Out.find(std::string("ilvar (VORN) ") + plat::ProgramVersion() + "\n"))
      << run.Out;
  EXPECT_EQ("", run.Err);
}

TEST_F(IlvarTool, ProgressGoesToATerminalOnlyAndEndsItsLine) {
  std::string tsv = "N\n";
  for (int i = 0; i < 500; ++i) tsv += std::to_string(i) + "\n";
  const std::string path = Write("n.tsv", tsv);
  // The same command on a terminal would draw its progress to standard error, so the empty Err is
  // the point of this run.
  const TRun quiet = RunTool({"import", "--fields", "N:integer", path, File("n.d")});
  EXPECT_EQ(0, quiet.Status);
  EXPECT_EQ("", quiet.Err);

  // A copy reads one file and then writes another, and each has a bar of its own. Each must reach
  // 100 and be closed by a line feed, or what is printed next would land on the bar's line.
  const TRun shown = RunTool({"copy", File("n.d"), File("m.d")}, true);
  EXPECT_EQ(0, shown.Status);
  EXPECT_NE(std::string::npos, shown.Err.find(ProgressFrame("ilvar: " + File("n.d"), 100) + "\n"))
      << shown.Err;
  EXPECT_NE(std::string::npos, shown.Err.find(ProgressFrame("ilvar: " + File("m.d"), 100) + "\n"))
      << shown.Err;
  // The bar has 30 places, so 50 percent fills 15 of them. The frame starts with a carriage return
  // and has no line feed, so each frame is drawn over the one before.
  EXPECT_EQ("\rilvar: x [###############...............]  50%", ProgressFrame("ilvar: x", 50));
}

// The grades the build turns into the default ms.d come back from it with
// their densities.
TEST(IlvarDefaultGrades, TheBuiltTableHoldsTheGradesOfTheTextFile) {
  const std::string text = testsupport::ReadFileBytes(VORN_GRADES_TSV);
  // Only the first two columns go into the table. The expected text takes the cells as they stand,
  // so a density in the text file has to be written just as dump writes it, with a decimal comma
  // and not a point.
  std::string expected = "MS\tKOEF\n";
  std::istringstream lines(text);
  std::string line;
  // The header is read off here so that the loop below sees only grades.
  std::getline(lines, line);
  EXPECT_EQ("MS\tKOEF\tBasis\tSource", line);
  int grades = 0;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string ms;
    std::string koef;
    std::getline(cells, ms, '\t');
    std::getline(cells, koef, '\t');
    expected += ms + "\t" + koef + "\n";
    ++grades;
  }
  // Adding or removing a grade in the text file means changing this number too. It also catches a
  // file that could not be read, for which the loop would find nothing to compare.
  EXPECT_EQ(24, grades);
  const TRun dump = RunTool({"dump", VORN_DEFAULT_GRADES});
  ASSERT_EQ(0, dump.Status) << dump.Err;
  EXPECT_EQ(expected, dump.Out);
  // These three names are spelt out here, in Cyrillic and in Latin letters, so that they are
  // checked against something other than the text file itself.
  EXPECT_NE(std::string::npos, dump.Out.find("Ст3сп\t7850\n"));
  EXPECT_NE(std::string::npos, dump.Out.find("12Х18Н10Т\t7900\n"));
  EXPECT_NE(std::string::npos, dump.Out.find("AISI 316L\t8000\n"));
  const TRun info = RunTool({"info", VORN_DEFAULT_GRADES});
  // The size of 20 is the limit for a grade's name; a longer one would be refused by import.
  EXPECT_NE(std::string::npos, info.Out.find("1\tXXX\tMS\tSmallStr\tK\t20\t\t\n"));
  EXPECT_NE(std::string::npos, info.Out.find("2\tXXX\tKOEF\tDouble\tf\t0\t\t\n"));
}

}  // namespace
}  // namespace ilvar::tool
