// vorn-calc: the pipe weight calculation for a list of pipes, from standard
// input to standard output.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/TVornCalc.h"

namespace {

// Written as UTF-8: it goes to the terminal unchanged.
constexpr const char* kHelp =
    "Использование: vorn-calc < трубы.tsv > результат.tsv\n"
    "\n"
    "Расчёт веса круглых труб для списка труб. Читает со стандартного ввода\n"
    "строки, разделённые табуляцией; первая строка называет столбцы, в любом\n"
    "порядке: Diameter, Wall, PieceLength (мм), GivenWeight, GivenWeightUnit,\n"
    "GivenLength (м), GivenCount (шт.), TotalWeightUnit, Density (кг/м3) и,\n"
    "по желанию, Op. Отсутствующий столбец - пустой текст. Ячейки берутся как\n"
    "есть, пробелы не отбрасываются. Текст в UTF-8, десятичный знак - запятая.\n"
    "Единица веса - \"кг.\" или \"тн.\"; пустая или отсутствующая - \"тн.\".\n"
    "Op - calc (по умолчанию), toggle_given, toggle_total или несколько через\n"
    "\"+\", по порядку (например calc+toggle_total); каждая строка считается\n"
    "на новом листе до первой неудачной операции.\n"
    "\n"
    "Выводит строку заголовка и по одной строке на каждую входную строку со\n"
    "столбцами Diameter, Wall, PieceLength, GivenWeight, GivenWeightUnit,\n"
    "GivenLength, GivenCount, MetreWeight, TotalWeight, TotalWeightUnit,\n"
    "TotalLength, TotalCount, Outcome. Outcome - ok, size_error (стенка толще\n"
    "половины диаметра) или \"error: \" с причиной; ошибка в строке не\n"
    "останавливает следующие строки.\n"
    "\n"
    "Код выхода: 0 - все строки обработаны; 1 - ошибка ввода-вывода;\n"
    "2 - неверный заголовок или аргумент.\n"
    "\n"
    "Usage: vorn-calc < pipes.tsv > results.tsv\n"
    "\n"
    "Pipe weight calculation for a list of round pipes. Reads tab-separated\n"
    "rows from standard input; the first row names the columns, in any order:\n"
    "Diameter, Wall, PieceLength (mm), GivenWeight, GivenWeightUnit,\n"
    "GivenLength (m), GivenCount (pieces), TotalWeightUnit, Density (kg/m3)\n"
    "and, optionally, Op. An absent column is an empty text. Cells are taken\n"
    "exactly as they stand, blanks included. Texts are UTF-8, numbers use the\n"
    "comma. A weight unit is \"кг.\" or \"тн.\"; empty or absent means \"тн.\".\n"
    "Op is calc (the default), toggle_given, toggle_total, or several of them\n"
    "joined by \"+\", applied in order (such as calc+toggle_total); each row\n"
    "runs on a fresh sheet up to the first operation that does not end well.\n"
    "\n"
    "Writes a header row and one row per input row with the columns Diameter,\n"
    "Wall, PieceLength, GivenWeight, GivenWeightUnit, GivenLength, GivenCount,\n"
    "MetreWeight, TotalWeight, TotalWeightUnit, TotalLength, TotalCount,\n"
    "Outcome. Outcome is ok, size_error (a wall thicker than half the\n"
    "diameter) or \"error: \" and the reason; a bad row never stops the rows\n"
    "after it.\n"
    "\n"
    "Exit status: 0 when every row was processed; 1 on a read or write error;\n"
    "2 on a bad header row or argument.\n";

bool WriteAll(const std::string& text) {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "vorn-calc: unknown argument '%s'; see vorn-calc --help\n", argv[i]);
    return 2;
  }

  vorn::TVornCalc calc;
  std::vector<char> buffer(1 << 20);
  std::string out;
  std::string error;
  out.reserve(buffer.size() * 2);
  bool ok = true;
  while (ok) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
    if (got == 0) break;
    ok = calc.Feed(std::string_view(buffer.data(), got), out, error);
    if (!WriteAll(out)) {
      std::fprintf(stderr, "vorn-calc: cannot write the output\n");
      return 1;
    }
    out.clear();
  }
  if (ok && std::ferror(stdin)) {
    std::fprintf(stderr, "vorn-calc: cannot read the input\n");
    return 1;
  }
  if (ok) ok = calc.Finish(out, error);
  if (!WriteAll(out) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vorn-calc: cannot write the output\n");
    return 1;
  }
  if (!ok) {
    std::fprintf(stderr, "vorn-calc: %s\n", error.c_str());
    return 2;
  }
  return 0;
}
