// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/TWeightSheet.h"

namespace vorn {

// The row processing of vorn-calc: tab-separated UTF-8 rows in, the first
// naming the columns, and one tab-separated UTF-8 row out per input row,
// after a header row. Each row is worked on a fresh sheet with the
// operations of its Op cell; a row that fails or is malformed says so in its
// Outcome cell and the next row still runs. Input may come in pieces of any
// size, split anywhere.
class TVornCalc {
 public:
  // Takes the next piece of input and appends to `out` the output rows it
  // completes. False, with a message in `error`, when the header row names
  // an unknown column or a column twice, or when a line passes
  // plat::kMaxLineBytes ("line %d is longer than 1048576 bytes"), which is
  // never held whole; no more input is taken then.
  bool Feed(std::string_view input, std::string& out, std::string& error);

  // Ends the input: a last row without a line end is processed. False, with
  // a message in `error`, when there was no header row at all or the header
  // row was bad.
  bool Finish(std::string& out, std::string& error);

  // The input column names, in no particular order, and the output ones in
  // their order.
  static const std::vector<std::string_view>& InputColumns();
  static const std::vector<std::string_view>& OutputColumns();
  static constexpr std::size_t kInputColumnCount = 10;

  // The rows taken so far, and those whose Outcome is not ok (size_error
  // or an error).
  int RowCount() const { return rows_seen_; }
  int FailedRowCount() const { return failed_rows_; }

 private:
  enum TOperation : std::uint8_t { opCalc, opToggleGiven, opToggleTotal };

  bool TakeLines(std::string_view text, bool final, std::string& error);
  bool RefuseLongLine(int line_number, std::string& error);
  bool TakeHeader(std::string_view line, std::string& error);
  void ProcessRow(std::string_view line);
  void WriteRow(const TWeightSheet& sheet, std::string_view outcome_prefix,
                std::string_view outcome);
  bool ParseOperations(std::string_view text, std::string& reason);

  bool failed_ = false;
  std::string failure_;  // why no more input is taken
  int lines_taken_ = 0;
  bool header_done_ = false;
  std::string pending_;                                      // UTF-8 bytes of an unfinished line
  std::string rows_;                                         // UTF-8 output not yet handed out
  std::vector<std::uint8_t> column_of_;                      // input cell index -> input column
  std::vector<std::string_view> cells_;                      // Windows-1251 cells of the row
  std::vector<std::string_view> raw_cells_;                  // the same cells as given (UTF-8)
  std::vector<std::string> cell_texts_;                      // what cells_ points into
  std::array<std::string_view, kInputColumnCount> given_{};  // per input column, as given
  int blank_lines_ = 0;                                      // blank lines not yet known to be rows
  int rows_seen_ = 0;
  int failed_rows_ = 0;
  std::vector<TOperation> operations_;
  TWeightSheet sheet_;
};

// The whole of vorn-calc's work on a text in memory: the output, or false
// with the message of a bad or missing header row.
bool RunVornCalc(std::string_view input, std::string& out, std::string& error);

}  // namespace vorn
