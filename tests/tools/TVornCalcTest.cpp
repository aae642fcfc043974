// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "tools/TVornCalc.h"

namespace {

// Tests the tab-separated front of a pipe weight calculator, both through vorn::RunVornCalc on a
// whole input and through TVornCalc fed in pieces. Nearly all the tests build rows with Line, run
// them through Process or HeaderError and compare the complete output text, so a changed digit,
// unit or tab fails. Feed and Finish add to the same output string, which is why piecewise runs
// can be compared with Process. A bad row yields an output row with its reason and the run goes
// on, while a bad header row ends the run with no output at all.
const std::string kOutputHeader =
    "Diameter\tWall\tPieceLength\tGivenWeight\tGivenWeightUnit\tGivenLength\tGivenCount\t"
    "MetreWeight\tTotalWeight\tTotalWeightUnit\tTotalLength\tTotalCount\tOutcome\n";

// Joins cells with tabs and ends the row with LF. An empty cell still counts: {"", "", "a"} gives
// two tabs and then a.
std::string Line(std::initializer_list<std::string> cells) {
  std::string line;
  for (const std::string& cell : cells) {
    // The address test marks the first cell. Testing only for an empty line would drop the tabs
    // after leading empty cells, and rows such as {"", "", "x"} would come out too short.
    if (!line.empty() || &cell != cells.begin()) line += '\t';
    line += cell;
  }
  return line + "\n";
}

// Uses EXPECT, not ASSERT, because a gtest ASSERT can only return from a void function. A failed
// run therefore still returns whatever output it had, and the caller's comparison fails as well.
std::string Process(const std::string& input) {
  std::string out;
  std::string error;
  EXPECT_TRUE(vorn::RunVornCalc(input, out, error)) << error;
  EXPECT_EQ("", error);
  return out;
}

// Also checks that no output was written, not even the output header, although some of the inputs
// have rows after the refused header row.
std::string HeaderError(const std::string& input) {
  std::string out;
  std::string error;
  EXPECT_FALSE(vorn::RunVornCalc(input, out, error));
  EXPECT_EQ("", out);
  return error;
}

TEST(TVornCalc, RowsGiveTheWorkedResultsWhateverTheColumnOrder) {
  // The columns are deliberately not in the output's order, so cells must be matched by name. The
  // last two rows sit on either side of the size limit: a wall of 28,5 is exactly half of the
  // diameter 57 and is accepted, 28,6 is more than half and gives size_error.
  const std::string input = Line({"TotalWeightUnit", "Density", "GivenCount", "PieceLength", "Wall",
                                  "Diameter", "GivenLength", "GivenWeight", "GivenWeightUnit"}) +
                            Line({"тн.", "7850", "4", "11500", "6", "219", "", "", ""}) +
                            Line({"кг.", "7850", "10", "6000", "3,5", "57", "", "", ""}) +
                            Line({"кг.", "7850", "", "", "3,5", "57", "1000", "", ""}) +
                            Line({"кг.", "7850", "", "6000", "3,5", "57", "", "1", "тн."}) +
                            Line({"тн.", "7850", "", "6000", "3,5", "57", "", "1,50", "тн."}) +
                            Line({"", "7850", "", "", "3,5", "57", "", "500", "кг."}) +
                            Line({"тн.", "7850", "", "", "28,6", "57", "", "", ""}) +
                            Line({"тн.", "7850", "", "", "28,5", "57", "", "", ""});
  // Totals follow from the metre weight as rounded to three places: 1000 m at 4,618 gives 4618,0
  // kg, where the unrounded 4,61787 would give 4617,9. From a given weight the way is reversed: 1
  // тн. is 1000 kg, 1000 / 4,618 = 216,5 m, and with pieces of 6000 mm that is 36,1 pieces. An
  // empty unit cell comes back as "тн.".
  const std::string expected =
      kOutputHeader +
      Line(
          {"219", "6", "11500", "", "тн.", "", "4", "31,517", "1,4498", "тн.", "46", "4,0", "ok"}) +
      Line(
          {"57", "3,5", "6000", "", "тн.", "", "10", "4,618", "277,1", "кг.", "60", "10,0", "ok"}) +
      Line({"57", "3,5", "", "", "тн.", "1000", "", "4,618", "4618,0", "кг.", "1000", "", "ok"}) +
      Line({"57", "3,5", "6000", "1", "тн.", "", "", "4,618", "1000", "кг.", "216,5", "36,1",
            "ok"}) +
      Line({"57", "3,5", "6000", "1,50", "тн.", "", "", "4,618", "1,50", "тн.", "324,8", "54,1",
            "ok"}) +
      Line({"57", "3,5", "", "500", "кг.", "", "", "4,618", "0,5", "тн.", "108,3", "", "ok"}) +
      Line({"57", "28,6", "", "", "тн.", "", "", "", "", "тн.", "", "", "size_error"}) +
      Line({"57", "28,5", "", "", "тн.", "", "", "20,031", "", "тн.", "", "", "ok"});
  EXPECT_EQ(expected, Process(input));
}

TEST(TVornCalc, OperationsRunInOrderAndStopAtTheFirstThatFails) {
  // Operations are joined by "+" and run from left to right. The rows pair toggles with a calc
  // that works and with one that fails, so the unit left in the output shows how far the row got.
  // The last row has an empty Op, which still calculates.
  const std::string input =
      Line({"Op", "Diameter", "Wall", "GivenLength", "GivenWeight", "GivenWeightUnit",
            "TotalWeightUnit", "Density"}) +
      Line({"calc+toggle_total", "57", "3,5", "1000", "", "", "кг.", "7850"}) +
      Line({"calc+toggle_total+toggle_total", "57", "3,5", "1000", "", "", "кг.", "7850"}) +
      Line({"toggle_given", "", "", "", "1", "кг.", "", ""}) +
      Line({"toggle_given+calc", "57", "3,5", "", "1", "кг.", "кг.", "7850"}) +
      Line({"calc+toggle_total", "57", "28,6", "1000", "", "", "кг.", "7850"}) +
      Line({"toggle_given+calc+toggle_total", "57", "3.5", "", "1", "кг.", "кг.", "7850"}) +
      Line({"calc", "57", "3,5", "", "5", "кг.", "", "0"}) +
      Line({"", "57", "3,5", "", "0", "кг.", "", ""});
  // In the size_error row the total unit is still "кг.", so toggle_total did not run after the
  // failed calc. In the '3.5' row the given weight is already 0,001 тн., so work done before the
  // failure is kept. With a metre weight of zero, 5 kg gives a division by zero but 0 kg gives an
  // invalid operation, since 0 / 0 has no value.
  const std::string expected =
      kOutputHeader +
      Line({"57", "3,5", "", "", "тн.", "1000", "", "4,618", "4,618", "тн.", "1000", "", "ok"}) +
      Line({"57", "3,5", "", "", "тн.", "1000", "", "4,618", "4618", "кг.", "1000", "", "ok"}) +
      Line({"", "", "", "0,001", "тн.", "", "", "", "", "тн.", "", "", "ok"}) +
      Line({"57", "3,5", "", "0,001", "тн.", "", "", "4,618", "1", "кг.", "0,2", "", "ok"}) +
      Line({"57", "28,6", "", "", "тн.", "1000", "", "", "", "кг.", "", "", "size_error"}) +
      Line({"57", "3.5", "", "0,001", "тн.", "", "", "", "", "кг.", "", "",
            "error: '3.5' is not a valid floating point value"}) +
      Line({"57", "3,5", "", "5", "кг.", "", "", "0,000", "", "тн.", "", "",
            "error: Floating point division by zero"}) +
      Line({"57", "3,5", "", "0", "кг.", "", "", "0,000", "", "тн.", "", "",
            "error: Invalid floating point operation"});
  EXPECT_EQ(expected, Process(input));
}

TEST(TVornCalc, MalformedRowsSayWhyAndTheNextRowsStillRun) {
  // The last cell is an empty Op. Its tab must be there, or the row would have 4 cells against the
  // header's 5.
  const std::string good = Line({"57", "3,5", "кг.", "7850", ""});
  const std::string good_out =
      Line({"57", "3,5", "", "", "тн.", "", "", "4,618", "", "кг.", "", "", "ok"});
  // The good row stands both among the malformed ones and at the very end, which shows that no
  // error carries over into a later row. The bare LF is a row here, because rows follow it.
  const std::string input =
      Line({"Diameter", "Wall", "TotalWeightUnit", "Density", "Op"}) +
      Line({"57", "3,5", "кг.", "7850"}) + good + Line({"57", "3,5", "кг.", "7850", "", ""}) +
      "\n" + Line({"57", "3,5", "kg", "7850", ""}) + Line({"57", "3,5", "кг", "7850", ""}) +
      Line({"57", "3,5", " тн.", "7850", ""}) + Line({"57", "3,5", "", "7.85", ""}) +
      Line({"57", "3,5", "", "плотность", ""}) + Line({"57", "3,5", "", "7850", "calc+weigh"}) +
      Line({"57", "3,5", "", "7850", "calc+"}) + Line({"57", "3,5", "", "7850", "Calc"}) + good;
  const std::string blank = Line({"", "", "", "", "", "", "", "", "", "", "", ""});
  // Builds the output of a row whose cells are not echoed: twelve empty cells, the line end cut
  // off, then the reason as the thirteenth cell.
  const auto cells_error = [&blank](const std::string& reason) {
    return blank.substr(0, blank.size() - 1) + "\terror: " + reason + "\n";
  };
  // A wrong cell count leaves the row's cells blank, since they can't be matched to columns, while
  // a bad value comes back with its row. For 'calc+weigh' the metre weight stays empty although
  // calc comes first: the whole Op is checked before any of it runs.
  const std::string expected =
      kOutputHeader + cells_error("the row has 4 cells, the header has 5") + good_out +
      cells_error("the row has 6 cells, the header has 5") +
      cells_error("the row has 1 cells, the header has 5") +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "kg", "", "",
            "error: TotalWeightUnit 'kg' is neither \"кг.\" nor \"тн.\""}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "кг", "", "",
            "error: TotalWeightUnit 'кг' is neither \"кг.\" nor \"тн.\""}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", " тн.", "", "",
            "error: TotalWeightUnit ' тн.' is neither \"кг.\" nor \"тн.\""}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "тн.", "", "",
            "error: Density '7.85' is not a number"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "тн.", "", "",
            "error: Density 'плотность' is not a number"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "тн.", "", "",
            "error: unknown operation 'weigh' in Op 'calc+weigh'"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "тн.", "", "",
            "error: unknown operation '' in Op 'calc+'"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "тн.", "", "",
            "error: unknown operation 'Calc' in Op 'Calc'"}) +
      good_out;
  EXPECT_EQ(expected, Process(input));
}

// A NUL inside a cell is refused with its column and the column's name, the
// row's cells not echoed, and the rows after it still run; in the header row
// it stops the input.
TEST(TVornCalc, ANulInACellIsRefusedWhereItStands) {
  const std::string header = Line({"Diameter", "Wall", "Density"});
  const std::string good = Line({"57", "3,5", "7850"});
  const std::string blank = Line({"", "", "", "", "", "", "", "", "", "", "", ""});
  const auto refused = [&blank](const std::string& reason) {
    return blank.substr(0, blank.size() - 1) + "\terror: " + reason + "\n";
  };
  // The explicit lengths 11 and 9 are needed because a string built from a plain literal would end
  // at the NUL. They count every byte including the LF, so they must change together with the
  // text.
  const std::string input = header + std::string("57\t3\0\t7850\n", 11) +
                            std::string("57\t3,5\t\0\n", 9) + good;
  const std::string good_out =
      Line({"57", "3,5", "", "", "тн.", "", "", "4,618", "", "тн.", "", "", "ok"});
  const std::string out = Process(input);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(out, kOutputHeader +
                     refused("Wall: a NUL character at column 5, which no cell can hold") +
                     refused("Density: a NUL character at column 8, which no cell can hold") +
                     good_out);
  EXPECT_EQ(HeaderError(std::string("Diameter\tWa\0ll\n", 15) + good),
            "a NUL character at column 12 of the header row, which no column name can hold");
}

TEST(TVornCalc, GivenWeightUnitIsCheckedLikeTheTotalOne) {
  const std::string input = Line({"GivenWeightUnit", "Diameter", "Wall", "TotalWeightUnit"}) +
                            Line({"t", "57", "3,5", "x"});
  // Both units are wrong, but the row reports one reason, the given unit's. The total unit 'x' is
  // still echoed as it came.
  EXPECT_EQ(kOutputHeader + Line({"57", "3,5", "", "", "t", "", "", "", "", "x", "", "",
                                  "error: GivenWeightUnit 't' is neither \"кг.\" nor \"тн.\""}),
            Process(input));
}

TEST(TVornCalc, CellsAreTakenAsTheyStandAndAbsentColumnsAreEmpty) {
  const std::string input = Line({"Wall", "Diameter", "GivenLength", "Density"}) +
                            Line({"3,5 ", " 57", " ", "7850"}) + Line({"3,5", "57", "1000", ""});
  // Spaces around a number are accepted and echoed, but a cell of one space is not an empty cell:
  // GivenLength is read as a number and fails, after the metre weight has been worked out. An
  // empty Density counts as zero, so the second row gives 0,000 and a total of 0 and is still ok.
  const std::string expected =
      kOutputHeader +
      Line({" 57", "3,5 ", "", "", "тн.", " ", "", "4,618", "", "тн.", "", "",
            "error: ' ' is not a valid floating point value"}) +
      Line({"57", "3,5", "", "", "тн.", "1000", "", "0,000", "0", "тн.", "1000", "", "ok"});
  EXPECT_EQ(expected, Process(input));

  // Without a Wall column the wall is the empty text.
  EXPECT_EQ(kOutputHeader + Line({"57", "", "", "", "тн.", "", "", "", "", "тн.", "", "",
                                  "error: '' is not a valid floating point value"}),
            Process("Diameter\n57\n"));
}

TEST(TVornCalc, LineEndsAndPiecesDoNotChangeTheResult) {
  const std::string unix_input = Line({"Diameter", "Wall", "Density", "TotalWeightUnit"}) +
                                 Line({"57", "3,5", "7850", "кг."}) +
                                 Line({"219", "6", "7850", "тн."});
  const std::string expected = Process(unix_input);
  // One header and two rows. Without this check, the comparisons below could pass on output that
  // is equally short every time.
  ASSERT_EQ(3u, std::count(expected.begin(), expected.end(), '\n'));

  std::string crlf;
  for (char c : unix_input) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(expected, Process(crlf));
  EXPECT_EQ(expected, Process("\xEF\xBB\xBF" + unix_input));
  EXPECT_EQ(expected, Process(unix_input.substr(0, unix_input.size() - 1)));
  // Cuts only the final LF, so the input ends in a lone CR, which must not become part of the last
  // cell.
  EXPECT_EQ(expected, Process(crlf.substr(0, crlf.size() - 1)));

  // Fed one byte at a time, cut inside every Cyrillic character and CR LF.
  vorn::TVornCalc calc;
  std::string out;
  std::string error;
  // The view covers only the loop's own variable, which changes with the next byte, so the
  // calculator has to keep for itself what it needs of an unfinished line.
  for (char c : crlf) ASSERT_TRUE(calc.Feed(std::string_view(&c, 1), out, error)) << error;
  ASSERT_TRUE(calc.Finish(out, error)) << error;
  EXPECT_EQ(expected, out);
}

TEST(TVornCalc, CellsOutsideTheCodePageComeBackAsGiven) {
  // Each of the three characters lands in a cell checked in a different way: a size, a unit and
  // the density. The reason has to quote each one unharmed, and the plain row at the end must
  // still calculate.
  const std::string input = Line({"Diameter", "Wall", "TotalWeightUnit", "Density"}) +
                            Line({"57Ω", "3,5", "кг.", "7850"}) +
                            Line({"57", "3,5", "кг✓", "7850"}) + Line({"57", "3,5", "кг.", "78🔥"}) +
                            Line({"57", "3,5", "кг.", "7850"});
  const std::string expected =
      kOutputHeader +
      Line({"57Ω", "3,5", "", "", "тн.", "", "", "", "", "кг.", "", "",
            "error: '57Ω' is not a valid floating point value"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "кг✓", "", "",
            "error: TotalWeightUnit 'кг✓' is neither \"кг.\" nor \"тн.\""}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "", "", "кг.", "", "",
            "error: Density '78🔥' is not a number"}) +
      Line({"57", "3,5", "", "", "тн.", "", "", "4,618", "", "кг.", "", "", "ok"});
  EXPECT_EQ(expected, Process(input));
}

TEST(TVornCalc, BlankLinesAtTheEndAreNoRowsAndFailedRowsAreCounted) {
  // One row for each outcome: ok, size_error because 30 is more than half of 57, and an error for
  // the wall 'x'.
  const std::string rows = Line({"Diameter", "Wall", "Density"}) + Line({"57", "3,5", "7850"}) +
                           Line({"57", "30", "7850"}) + Line({"57", "x", "7850"});
  const std::string expected = Process(rows);
  EXPECT_EQ(expected, Process(rows + "\n"));
  EXPECT_EQ(expected, Process(rows + "\r\n\n"));

  // Fed one byte at a time, the blank lines come before the end is known.
  vorn::TVornCalc calc;
  std::string out;
  std::string error;
  for (char c : rows + "\n\n") ASSERT_TRUE(calc.Feed(std::string_view(&c, 1), out, error));
  ASSERT_TRUE(calc.Finish(out, error));
  EXPECT_EQ(expected, out);
  EXPECT_EQ(3, calc.RowCount());
  // size_error and error both count as failed.
  EXPECT_EQ(2, calc.FailedRowCount());

  // A blank line with a row after it is a row, and a malformed one.
  vorn::TVornCalc middle;
  // The output of the first calculator is still in the string, and Feed would add to it.
  out.clear();
  ASSERT_TRUE(middle.Feed(Line({"Diameter", "Wall"}) + "\n" + Line({"57", "3,5"}), out, error));
  ASSERT_TRUE(middle.Finish(out, error));
  // Both lines count as rows, but only the blank one fails: it has one empty cell where the header
  // has two.
  EXPECT_EQ(2, middle.RowCount());
  EXPECT_EQ(1, middle.FailedRowCount());
  EXPECT_NE(std::string::npos, out.find("error: the row has 1 cells, the header has 2\n"));
}

TEST(TVornCalc, BadOrMissingHeaderIsRefused) {
  EXPECT_EQ("unknown column 'Weight' in the header row", HeaderError("Diameter\tWeight\n57\t1\n"));
  EXPECT_EQ("unknown column 'Диаметр' in the header row", HeaderError("Диаметр\n57\n"));
  EXPECT_EQ("unknown column 'Wall ' in the header row", HeaderError("Diameter\tWall \n"));
  // A blank first line is not skipped. It is taken as a header row with a single column whose name
  // is empty.
  EXPECT_EQ("unknown column '' in the header row", HeaderError("\n57\n"));
  // The header row is UTF-8: a long name is cut after 64 characters, not in
  // the middle of one, and the "…" is UTF-8 too.
  std::string d64;
  for (int i = 0; i < 64; ++i) d64 += "Д";
  // The name has 65 characters, so x and 63 of the two-byte letters remain, 127 bytes in all. The
  // single-byte x puts the letters at odd offsets, so a cut at an even byte count would split one.
  EXPECT_EQ("unknown column 'x" + d64.substr(0, 63 * 2) + "…' in the header row",
            HeaderError("x" + d64 + "\tWall\n"));
  EXPECT_EQ("unknown column '" + std::string(64, 'w') + "…' in the header row",
            HeaderError(std::string(65, 'w') + "\n"));
  // Exactly 64 characters, though 128 bytes, so the name is quoted whole and without the ellipsis.
  EXPECT_EQ("unknown column '" + d64 + "' in the header row", HeaderError(d64 + "\n"));
  EXPECT_EQ("column 'Wall' appears twice in the header row", HeaderError("Wall\tDiameter\tWall\n"));
  EXPECT_EQ("the input has no header row", HeaderError(""));

  vorn::TVornCalc calc;
  std::string out;
  std::string error;
  EXPECT_FALSE(calc.Feed("Diameter\tOops\n57\t1\n", out, error));
  // The refusal is lasting: a later piece fails even though it would be a sound row, and error now
  // names the earlier refusal instead of the column.
  EXPECT_FALSE(calc.Feed("57\t1\n", out, error));
  EXPECT_EQ("the header row was refused", error);
  EXPECT_FALSE(calc.Finish(out, error));
  EXPECT_EQ("", out);
}

TEST(TVornCalc, HeaderAloneGivesTheOutputHeader) {
  EXPECT_EQ(kOutputHeader, Process("Diameter\tWall\n"));
  // Neither Diameter nor Wall is required in the header row, and it needs no line end: Finish has
  // to handle the unfinished line.
  EXPECT_EQ(kOutputHeader, Process("Op"));
}

}  // namespace
