// SPDX-License-Identifier: MIT
#include "tools/TVornCalc.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "calc/WeightCalculation.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/LineReader.h"

namespace vorn {

namespace {

// Input columns, in the order of InputColumns().
enum TInputColumn : std::uint8_t {
  icDiameter,
  icWall,
  icPieceLength,
  icGivenWeight,
  icGivenWeightUnit,
  icGivenLength,
  icGivenCount,
  icTotalWeightUnit,
  icDensity,
  icOp,
  icCount
};

static_assert(icCount == TVornCalc::kInputColumnCount);

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A unit cell: empty means the default "тн."; otherwise only the two captions.
bool TakeUnit(std::string_view cell, std::string& unit) {
  if (cell.empty()) {
    unit.assign(kTonnes);
    return true;
  }
  if (cell != kKilograms && cell != kTonnes) return false;
  unit.assign(cell);
  return true;
}

// A cell as a message quotes it; past 64 characters only the first 64 and
// "…" (Windows-1251 texts, a byte a character).
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 64;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "\x85'";
}

const TWeightSheet& BlankSheet() {
  static const TWeightSheet sheet = [] {
    TWeightSheet s;
    s.GivenWeightUnit.clear();
    s.TotalWeightUnit.clear();
    return s;
  }();
  return sheet;
}

}  // namespace

const std::vector<std::string_view>& TVornCalc::InputColumns() {
  static const std::vector<std::string_view> names = {
      "Diameter",    "Wall",       "PieceLength",     "GivenWeight", "GivenWeightUnit",
      "GivenLength", "GivenCount", "TotalWeightUnit", "Density",     "Op"};
  return names;
}

const std::vector<std::string_view>& TVornCalc::OutputColumns() {
  static const std::vector<std::string_view> names = {
      "Diameter",    "Wall",       "PieceLength", "GivenWeight", "GivenWeightUnit",
      "GivenLength", "GivenCount", "MetreWeight", "TotalWeight", "TotalWeightUnit",
      "TotalLength", "TotalCount", "Outcome"};
  return names;
}

bool TVornCalc::Feed(std::string_view input, std::string& out, std::string& error) {
  if (failed_) {
    error = failure_.empty() ? "the header row was refused" : failure_;
    return false;
  }
  const std::size_t old_size = pending_.size();
  // Between calls the pending bytes hold no line end, so only the new piece
  // needs looking at.
  const std::size_t last_end = input.rfind('\n');
  const std::size_t first_end = input.find('\n');
  // A line too long is refused before its bytes are kept. A CR before the
  // line end is not counted: a line may hold one byte more until its end is seen.
  constexpr std::size_t kMaxHeld = plat::kMaxLineBytes + 1;
  if (old_size + (first_end == std::string_view::npos ? input.size() : first_end) >
          kMaxHeld ||
      (last_end != std::string_view::npos && input.size() - last_end - 1 > kMaxHeld)) {
    return RefuseLongLine(
        lines_taken_ + 1 +
            (first_end == std::string_view::npos || old_size + first_end > kMaxHeld
                 ? 0
                 : static_cast<int>(std::count(input.begin(), input.end(), '\n'))),
        error);
  }
  pending_.append(input);
  if (last_end == std::string_view::npos) return true;
  const std::size_t complete = old_size + last_end + 1;
  std::string lines = pending_.substr(0, complete);
  pending_.erase(0, complete);
  const bool ok = TakeLines(lines, false, error);
  out += rows_;
  rows_.clear();
  return ok;
}

bool TVornCalc::RefuseLongLine(int line_number, std::string& error) {
  failed_ = true;
  failure_ = "line " + std::to_string(line_number) + " is longer than " +
             std::to_string(plat::kMaxLineBytes) + " bytes";
  pending_.clear();
  pending_.shrink_to_fit();
  error = failure_;
  return false;
}

bool TVornCalc::Finish(std::string& out, std::string& error) {
  if (failed_) {
    error = failure_.empty() ? "the header row was refused" : failure_;
    return false;
  }
  bool ok = true;
  // Blank lines at the very end are no rows.
  blank_lines_ = 0;
  if (!pending_.empty()) {
    std::string rest;
    rest.swap(pending_);
    ok = TakeLines(rest, true, error);
    out += rows_;
    rows_.clear();
  }
  if (ok && !header_done_) {
    error = "the input has no header row";
    failed_ = true;
    return false;
  }
  return ok;
}

bool TVornCalc::TakeLines(std::string_view text, bool final, std::string& error) {
  // A byte-order mark some editors put in front of UTF-8 text is not part of
  // the first column's name.
  if (!header_done_ && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line;
    if (end == std::string_view::npos) {
      // Only the last piece of the input ends without a line end.
      if (!final) break;
      line = rest;
      rest = {};
    } else {
      line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
    }
    ++lines_taken_;
    // Lines from Windows end in CR LF; the CR is part of the line end, not
    // of the last cell.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > plat::kMaxLineBytes) return RefuseLongLine(lines_taken_, error);
    if (!header_done_) {
      if (!TakeHeader(line, error)) {
        failed_ = true;
        return false;
      }
      continue;
    }
    // A blank line is a row only when a row follows it: blank lines at the
    // end of the input are none.
    if (line.empty()) {
      ++blank_lines_;
      continue;
    }
    for (; blank_lines_ > 0; --blank_lines_) ProcessRow({});
    ProcessRow(line);
  }
  return true;
}

bool TVornCalc::TakeHeader(std::string_view line, std::string& error) {
  const std::vector<std::string_view>& names = InputColumns();
  bool seen[icCount] = {};
  column_of_.clear();
  // A NUL would end the name where a terminal shows it: said as such.
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
    error = "a NUL character at column " + std::to_string(nul + 1) +
            " of the header row, which no column name can hold";
    return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view name =
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    std::size_t column = 0;
    while (column < names.size() && names[column] != name) ++column;
    if (column == names.size()) {
      error = "unknown column " + plat::QuotedUtf8(name) + " in the header row";
      return false;
    }
    if (seen[column]) {
      error = "column " + plat::QuotedUtf8(name) + " appears twice in the header row";
      return false;
    }
    seen[column] = true;
    column_of_.push_back(static_cast<std::uint8_t>(column));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  header_done_ = true;
  const std::vector<std::string_view>& out_names = OutputColumns();
  for (std::size_t i = 0; i < out_names.size(); ++i) {
    if (i > 0) rows_ += '\t';
    rows_.append(out_names[i]);
  }
  rows_ += '\n';
  return true;
}

bool TVornCalc::ParseOperations(std::string_view text, std::string& reason) {
  operations_.clear();
  if (text.empty()) {
    operations_.push_back(opCalc);
    return true;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view name =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (name == "calc") {
      operations_.push_back(opCalc);
    } else if (name == "toggle_given") {
      operations_.push_back(opToggleGiven);
    } else if (name == "toggle_total") {
      operations_.push_back(opToggleTotal);
    } else {
      reason = "unknown operation " + Quoted(name) + " in Op " + Quoted(text);
      return false;
    }
    if (plus == std::string_view::npos) return true;
    start = plus + 1;
  }
}

void TVornCalc::ProcessRow(std::string_view line) {
  ++rows_seen_;
  raw_cells_.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      raw_cells_.push_back(line.substr(start));
      break;
    }
    raw_cells_.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  // The calculation works on Windows-1251 texts; a cell keeps its own text
  // for the output, since the code page cannot carry every character.
  cell_texts_.resize(raw_cells_.size());
  for (std::size_t i = 0; i < raw_cells_.size(); ++i) {
    cell_texts_[i] = plat::Utf8ToCp1251(std::string(raw_cells_[i]));
  }
  given_.fill({});
  for (std::size_t i = 0; i < raw_cells_.size() && i < column_of_.size(); ++i) {
    given_[column_of_[i]] = raw_cells_[i];
  }
  cells_.assign(cell_texts_.begin(), cell_texts_.end());
  if (cells_.size() != column_of_.size()) {
    WriteRow(BlankSheet(), "error: ",
             "the row has " + std::to_string(cells_.size()) + " cells, the header has " +
                 std::to_string(column_of_.size()));
    return;
  }
  // A NUL would cut the cell where the calculation and a terminal read it,
  // and a message quoting it would look like one about the text before it.
  // The row's cells are not echoed, so that no NUL reaches the output.
  for (std::size_t i = 0; i < raw_cells_.size(); ++i) {
    const std::size_t nul = raw_cells_[i].find('\0');
    if (nul == std::string_view::npos) continue;
    const auto column = static_cast<std::size_t>(raw_cells_[i].data() - line.data()) + nul + 1;
    WriteRow(BlankSheet(), "error: ",
             std::string(InputColumns()[column_of_[i]]) + ": a NUL character at column " +
                 std::to_string(column) + ", which no cell can hold");
    return;
  }

  // A fresh sheet: absent columns are empty texts, absent units the default.
  TWeightSheet& s = sheet_;
  for (std::string* text :
       {&s.Diameter, &s.Wall, &s.PieceLength, &s.GivenWeight, &s.GivenLength, &s.GivenCount,
        &s.MetreWeight, &s.TotalWeight, &s.TotalLength, &s.TotalCount}) {
    text->clear();
  }
  s.GivenWeightUnit.assign(kTonnes);
  s.TotalWeightUnit.assign(kTonnes);
  std::string_view density_text;
  std::string_view op_text;
  std::string_view given_unit;
  std::string_view total_unit;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const std::string_view cell = cells_[i];
    switch (column_of_[i]) {
      case icDiameter:
        s.Diameter.assign(cell);
        break;
      case icWall:
        s.Wall.assign(cell);
        break;
      case icPieceLength:
        s.PieceLength.assign(cell);
        break;
      case icGivenWeight:
        s.GivenWeight.assign(cell);
        break;
      case icGivenWeightUnit:
        given_unit = cell;
        break;
      case icGivenLength:
        s.GivenLength.assign(cell);
        break;
      case icGivenCount:
        s.GivenCount.assign(cell);
        break;
      case icTotalWeightUnit:
        total_unit = cell;
        break;
      case icDensity:
        density_text = cell;
        break;
      case icOp:
        op_text = cell;
        break;
      default:
        break;
    }
  }

  const bool given_ok = TakeUnit(given_unit, s.GivenWeightUnit);
  const bool total_ok = TakeUnit(total_unit, s.TotalWeightUnit);
  if (!given_ok || !total_ok) {
    if (!given_ok) s.GivenWeightUnit.assign(given_unit);
    if (!total_ok) s.TotalWeightUnit.assign(total_unit);
    WriteRow(s, "error: ",
             std::string(given_ok ? "TotalWeightUnit " : "GivenWeightUnit ") +
                 Quoted(given_ok ? total_unit : given_unit) +
                 " is neither \"\xEA\xE3.\" nor \"\xF2\xED.\"");
    return;
  }
  // The density stands for the grade's value in its table, which keeps it
  // as a double; an empty one reads as 0 there.
  long double density = 0;
  if (!density_text.empty() && !plat::TryParseExtended(density_text, ',', density)) {
    WriteRow(s, "error: ", "Density " + Quoted(density_text) + " is not a number");
    return;
  }
  std::string reason;
  if (!ParseOperations(op_text, reason)) {
    WriteRow(s, "error: ", reason);
    return;
  }

  try {
    for (const TOperation operation : operations_) {
      if (operation == opCalc) {
        if (Calculate(s, static_cast<double>(density)) == coSizeError) {
          WriteRow(s, "size_error", "");
          return;
        }
      } else if (operation == opToggleGiven) {
        ToggleGivenWeightUnit(s);
      } else {
        ToggleTotalWeightUnit(s);
      }
    }
  } catch (const plat::Exception& e) {
    WriteRow(s, "error: ", e.Message());
    return;
  }
  WriteRow(s, "ok", "");
}

void TVornCalc::WriteRow(const TWeightSheet& sheet, std::string_view outcome_prefix,
                         std::string_view outcome) {
  // The output columns that echo an input column, in output order; the
  // others are results.
  static constexpr int kEchoOf[] = {icDiameter,
                                    icWall,
                                    icPieceLength,
                                    icGivenWeight,
                                    icGivenWeightUnit,
                                    icGivenLength,
                                    icGivenCount,
                                    -1,
                                    -1,
                                    icTotalWeightUnit,
                                    -1,
                                    -1};
  const std::string* texts[] = {&sheet.Diameter,        &sheet.Wall,
                                &sheet.PieceLength,     &sheet.GivenWeight,
                                &sheet.GivenWeightUnit, &sheet.GivenLength,
                                &sheet.GivenCount,      &sheet.MetreWeight,
                                &sheet.TotalWeight,     &sheet.TotalWeightUnit,
                                &sheet.TotalLength,     &sheet.TotalCount};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string& text = *texts[i];
    // A cell the sheet still holds as it was given goes out as it came in,
    // characters outside the code page included.
    const int echo = kEchoOf[i];
    if (echo >= 0 && !given_[static_cast<std::size_t>(echo)].empty() &&
        text == plat::Utf8ToCp1251(std::string(given_[static_cast<std::size_t>(echo)]))) {
      rows_.append(given_[static_cast<std::size_t>(echo)]);
    } else {
      rows_.append(plat::Cp1251ToUtf8(text));
    }
    rows_ += '\t';
  }
  std::string shown = plat::Cp1251ToUtf8(std::string(outcome_prefix) + std::string(outcome));
  // An error quotes a cell in the code page; a cell the code page could not
  // carry is quoted as it was given.
  for (std::size_t i = 0; i < raw_cells_.size() && i < cell_texts_.size(); ++i) {
    const std::string lossy = plat::Cp1251ToUtf8(cell_texts_[i]);
    if (lossy == raw_cells_[i]) continue;
    const std::string quoted = "'" + lossy + "'";
    const std::string as_given = "'" + std::string(raw_cells_[i]) + "'";
    for (std::size_t at = shown.find(quoted); at != std::string::npos;
         at = shown.find(quoted, at + as_given.size())) {
      shown.replace(at, quoted.size(), as_given);
    }
  }
  rows_ += shown;
  rows_ += '\n';
  if (outcome_prefix != "ok") ++failed_rows_;
}

bool RunVornCalc(std::string_view input, std::string& out, std::string& error) {
  TVornCalc calc;
  return calc.Feed(input, out, error) && calc.Finish(out, error);
}

}  // namespace vorn
