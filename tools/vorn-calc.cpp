// SPDX-License-Identifier: MIT
// vorn-calc: the pipe weight calculation for a list of pipes, from a file
// or standard input to standard output.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramInfo.h"
#include "tools/TVornCalc.h"

namespace {

// Written as UTF-8: it goes to the terminal unchanged. Russian under a
// Russian locale, English otherwise. VORN_GRADES_DOC is where the installed
// sources of the default densities stand.
constexpr const char* kHelpRu =
    "Использование: vorn-calc [ФАЙЛ] > результат.tsv\n"
    "               vorn-calc < трубы.tsv > результат.tsv\n"
    "\n"
    "Расчёт веса круглых труб для списка труб. Читает ФАЙЛ (или стандартный\n"
    "ввод, когда файла нет или он \"-\"): строки, разделённые табуляцией; первая\n"
    "строка называет столбцы, в любом порядке: Diameter (наружный диаметр),\n"
    "Wall (толщина стенки), PieceLength (длина одной трубы) - в мм;\n"
    "GivenWeight, GivenWeightUnit, GivenLength (м), GivenCount (шт.),\n"
    "TotalWeightUnit, Density (плотность стали, кг/м3) и, по желанию, Op.\n"
    "Отсутствующий столбец - пустой текст. Ячейки берутся как есть, пробелы не\n"
    "отбрасываются. Текст в UTF-8; в числах десятичный знак - запятая (7,85).\n"
    "Пустая плотность - 0. Когда заполнено несколько заданных полей, вес\n"
    "(GivenWeight) главнее длины и количества, длина (GivenLength) главнее\n"
    "количества; количество умножается на PieceLength. Пустые строки в конце\n"
    "ввода - не строки.\n"
    "Единица веса - \"кг.\" или \"тн.\"; пустая или отсутствующая - \"тн.\".\n"
    "Op - calc (по умолчанию), toggle_given, toggle_total или несколько через\n"
    "\"+\", по порядку (например calc+toggle_total); каждая строка считается\n"
    "на новом листе до первой неудачной операции.\n"
    "Плотности марок стали по умолчанию и их источники - в\n"
    "" VORN_GRADES_DOC ".\n"
    "\n"
    "Выводит строку заголовка и по одной строке на каждую входную строку со\n"
    "столбцами Diameter, Wall, PieceLength, GivenWeight, GivenWeightUnit,\n"
    "GivenLength, GivenCount, MetreWeight, TotalWeight, TotalWeightUnit,\n"
    "TotalLength, TotalCount, Outcome. Ячейки ввода повторяются как даны.\n"
    "Outcome - ok, size_error (стенка толще половины диаметра) или \"error: \"\n"
    "с причиной; ошибка в строке не останавливает следующие строки. Если хоть\n"
    "одна строка не ok, в stderr пишется итог, например \"3 of 100000 rows failed\".\n"
    "\n"
    "Код выхода: 0 - все строки ok; 1 - ошибка ввода-вывода; 2 - неверный\n"
    "заголовок или аргумент либо строка длиннее 1 МиБ (1048576 байт);\n"
    "3 - все строки обработаны, но некоторые не ok.\n"
    "\n"
    "  -h, --help     эта справка\n"
    "  --version      версия программы\n";

// Adjacent literals join into one string, so VORN_GRADES_DOC has to expand to a string literal.
// The exit statuses listed here are the values main returns, so a change to either belongs in both
// help texts as well.
constexpr const char* kHelpEn =
    "Usage: vorn-calc [FILE] > results.tsv\n"
    "       vorn-calc < pipes.tsv > results.tsv\n"
    "\n"
    "Pipe weight calculation for a list of round pipes. Reads FILE (or standard\n"
    "input when there is none or it is \"-\"): tab-separated rows; the first\n"
    "row names the columns, in any order: Diameter (the outer diameter), Wall\n"
    "(the wall thickness), PieceLength (the length of one pipe), all in mm;\n"
    "GivenWeight, GivenWeightUnit, GivenLength (m), GivenCount (pieces),\n"
    "TotalWeightUnit, Density (of the steel, kg/m3) and, optionally, Op. An\n"
    "absent column is an empty text. Cells are taken exactly as they stand,\n"
    "blanks included. Texts are UTF-8; numbers take the comma as decimal\n"
    "separator (7,85). An empty density is 0. When several given fields are\n"
    "filled, the weight (GivenWeight) wins over the length and the count, and\n"
    "the length (GivenLength) over the count; a count is multiplied by\n"
    "PieceLength. Blank lines at the end of the input are no rows.\n"
    "A weight unit is \"кг.\" or \"тн.\"; empty or absent means \"тн.\".\n"
    "Op is calc (the default), toggle_given, toggle_total, or several of them\n"
    "joined by \"+\", applied in order (such as calc+toggle_total); each row\n"
    "runs on a fresh sheet up to the first operation that does not end well.\n"
    "The default steel-grade densities and their sources are in\n"
    "" VORN_GRADES_DOC ".\n"
    "\n"
    "Writes a header row and one row per input row with the columns Diameter,\n"
    "Wall, PieceLength, GivenWeight, GivenWeightUnit, GivenLength, GivenCount,\n"
    "MetreWeight, TotalWeight, TotalWeightUnit, TotalLength, TotalCount,\n"
    "Outcome. Input cells are echoed as they were given. Outcome is ok,\n"
    "size_error (a wall thicker than half the diameter) or \"error: \" and the\n"
    "reason; a bad row never stops the rows after it. When any row is not ok,\n"
    "a summary such as \"3 of 100000 rows failed\" goes to standard error.\n"
    "\n"
    "Exit status: 0 when every row is ok; 1 on a read or write error; 2 on a\n"
    "bad header row or argument, or a line longer than 1 MiB (1048576 bytes);\n"
    "3 when every row was processed but some are not ok.\n"
    "\n"
    "  -h, --help     this help\n"
    "  --version      the program's version\n";

// True means only that stdio accepted the bytes. They may still sit in its buffer, so a full disk
// can first show at a later call or at the fflush in main. Empty text counts as written, which is
// the usual case when a read completes no row.
bool WriteAll(const std::string& text) {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

// Reads in pieces and writes each piece's rows before reading on, so the whole input is never held
// here. Status 1 stands for input or output trouble, 2 for a bad argument or refused input, and 3
// for a finished run with failed rows.
int main(int argc, char** argv) {
  const char* input_name = nullptr;
  for (int i = 1; i < argc; ++i) {
    // Arguments are taken from left to right and the first decisive one ends the run: "a.tsv
    // --help" prints the help without opening a.tsv, while "--bad --help" stops at --bad with
    // status 2.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(plat::RussianLocale() ? kHelpRu : kHelpEn, stdout);
      // Flushing here turns a failed write into status 1; left to the program's exit, the failure
      // would go unreported.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(plat::VersionText("vorn-calc").c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A lone "-" is accepted as a name and later means standard input. Only one name fits: with
    // "a.tsv b.tsv" the second falls through to the unknown argument message.
    if ((argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0) && input_name == nullptr) {
      input_name = argv[i];
      continue;
    }
    std::fprintf(stderr, "vorn-calc: unknown argument '%s'; see vorn-calc --help\n", argv[i]);
    return 2;
  }
  std::FILE* input = stdin;
  if (input_name != nullptr && std::strcmp(input_name, "-") != 0) {
    // Binary mode hands the bytes over unchanged, line ends included.
    input = std::fopen(input_name, "rb");
    if (input == nullptr) {
      std::fprintf(stderr, "vorn-calc: cannot open '%s': %s\n", input_name, std::strerror(errno));
      return 1;
    }
  }

  vorn::TVornCalc calc;
  // 1 << 20 is 1048576 bytes per read. A row may straddle two reads, since Feed accepts input
  // split anywhere.
  std::vector<char> buffer(1 << 20);
  std::string out;
  std::string error;
  out.reserve(buffer.size() * 2);
  bool ok = true;
  while (ok) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), input);
    // Zero means either end of input or a read error; ferror tells them apart after the loop. A
    // short but nonzero count is processed like a full one.
    if (got == 0) break;
    // A refusal ends the loop only at its next test, so the rows Feed had already appended are
    // still written below.
    ok = calc.Feed(std::string_view(buffer.data(), got), out, error);
    if (!WriteAll(out)) {
      std::fprintf(stderr, "vorn-calc: cannot write the output\n");
      return 1;
    }
    // Feed appends, so without this the rows already written would go out again with the next
    // piece.
    out.clear();
  }
  // Checked before Finish, which would otherwise take a line cut off by the read error for a
  // complete last row.
  if (ok && std::ferror(input)) {
    std::fprintf(stderr, "vorn-calc: cannot read the input\n");
    return 1;
  }
  if (input != stdin) std::fclose(input);
  // Skipped after a refusal by Feed, so that error keeps Feed's message.
  if (ok) ok = calc.Finish(out, error);
  // Rows are written even when Finish fails, and a write error outranks that failure: the status
  // is then 1, not 2.
  if (!WriteAll(out) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vorn-calc: cannot write the output\n");
    return 1;
  }
  if (!ok) {
    std::fprintf(stderr, "vorn-calc: %s\n", error.c_str());
    return 2;
  }
  // The counts are final only after Finish, which may add a last row without a line end. The
  // failed rows are already in the output with their Outcome, so this adds just the summary and
  // status 3.
  if (calc.FailedRowCount() > 0) {
    std::fprintf(stderr, "vorn-calc: %d of %d rows failed\n", calc.FailedRowCount(),
                 calc.RowCount());
    return 3;
  }
  return 0;
}
