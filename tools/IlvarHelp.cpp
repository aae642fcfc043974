// SPDX-License-Identifier: MIT
// The help text of ilvar.

#include "tools/TIlvarTool.h"

#include "platform/ProgramInfo.h"

namespace ilvar::tool {

namespace {

// Written as UTF-8: it goes to the terminal unchanged.
constexpr const char* kHelpRu =
    "Использование:\n"
    "  ilvar info [--partial] ФАЙЛ\n"
    "  ilvar dump [--partial] [--sorted ПОЛЯ] ФАЙЛ\n"
    "  ilvar import --fields ОПРЕДЕЛЕНИЯ [--skip СТОЛБЦЫ] TSV ВЫХОД\n"
    "  ilvar copy [--partial] [--sorted ПОЛЯ] [--backup] ФАЙЛ ВЫХОД\n"
    "  ilvar --help | --version\n"
    "\n"
    "Просмотр, создание и восстановление файлов таблиц.\n"
    "  info    поля по порядку (происхождение, имя, тип и его буква, размер,\n"
    "          значение по умолчанию, доп. текст), число записей, примечания,\n"
    "          размер файла.\n"
    "  dump    записи в виде текста с табуляциями (UTF-8): строка имён полей,\n"
    "          затем по строке на запись в порядке файла; значения - как их\n"
    "          даёт поле (запятая в числах, даты ДД.ММ.ГГГГ), пустое - пусто;\n"
    "          табуляция, перевод строки и \\ внутри значения - \\t, \\n, \\\\;\n"
    "          BLOB и графика - шестнадцатеричные цифры.\n"
    "  import  новая таблица из определений вида \"MS:string:20;KOEF:float\" и\n"
    "          файла TSV (первая строка - имена полей, в виде вывода dump);\n"
    "          столбцы из --skip пропускаются. Отвергнутое значение выводится\n"
    "          с номером строки, и тогда ВЫХОД не записывается. Текст, которого\n"
    "          нет в Windows-1251, отвергается, как и NUL в ячейке и строка\n"
    "          (а с ней ячейка) длиннее 1 МиБ (1048576 байт).\n"
    "  copy    открывает ФАЙЛ и сохраняет его в ВЫХОД; --backup сохраняет\n"
    "          прежний ВЫХОД с расширением .~d.\n"
    "  --sorted ПОЛЯ  порядок по этим полям (через \";\").\n"
    "  --partial      открыть повреждённый файл с записями до повреждения\n"
    "                 (copy --partial спасает повреждённый файл).\n"
    "Файл сохраняется целиком или не меняется вовсе; прочитанный файл не\n"
    "меняется. Код выхода: 0 - успех; 1 - ошибка (сообщение в stderr);\n"
    "2 - неверная командная строка.\n"
    "\n"
    "Типы полей:\n";

// Has to describe the same commands and options as the Russian text, and both have to agree with
// ParseCommandLine: --sorted belongs to dump and copy, --backup to copy alone, --fields and --skip
// to import alone. The text ends with the "Field types:" heading because RunIlvar prints
// FieldTypeNamesHelp directly behind it, so nothing may be added after that line. Backslashes are
// doubled for the compiler: "\\t" reaches the terminal as \t, and "\\\\" as two backslashes. The
// line limit of 1 MiB is typed in here, while import reports plat::kMaxLineBytes, so a change of
// that constant needs both help texts changed.
constexpr const char* kHelpEn =
    "Usage:\n"
    "  ilvar info [--partial] FILE\n"
    "  ilvar dump [--partial] [--sorted FIELDS] FILE\n"
    "  ilvar import --fields DEFS [--skip COLUMNS] TSV OUT\n"
    "  ilvar copy [--partial] [--sorted FIELDS] [--backup] FILE OUT\n"
    "  ilvar --help | --version\n"
    "\n"
    "Shows, makes and repairs table files.\n"
    "  info    the fields in order (origin, name, engine type and its type\n"
    "          letter, size, default value, extra text), the record count, the\n"
    "          notes, the file size.\n"
    "  dump    the records as tab-separated UTF-8: a row of field names, then\n"
    "          one row per record in file order; each value as its field gives\n"
    "          it as text (decimal comma, dates DD.MM.YYYY), empty when empty;\n"
    "          tab, newline and backslash inside a value written as \\t, \\n,\n"
    "          \\\\; BLOB and graphic values as lowercase hexadecimal.\n"
    "  import  a new table from definitions such as \"MS:string:20;KOEF:float\"\n"
    "          and a TSV file (first row: the field names, in the form dump\n"
    "          writes); columns named in --skip are left out. A refused value is\n"
    "          reported with its line number, and OUT is then not written. A\n"
    "          text that Windows-1251 cannot hold is refused, as are a NUL in a\n"
    "          cell and a line (and so a cell) longer than 1 MiB (1048576 bytes).\n"
    "  copy    opens FILE and saves it to OUT; --backup keeps the previous OUT\n"
    "          as its .~d copy.\n"
    "  --sorted FIELDS  in the order of these fields (separated by \";\").\n"
    "  --partial        opens a damaged file with the records before the damage\n"
    "                   (copy --partial salvages a damaged file).\n"
    "A file is saved whole or not changed at all; a file read is never changed.\n"
    "Exit status: 0 on success; 1 on an error (its message on standard error);\n"
    "2 on a bad command line.\n"
    "\n"
    "Field types:\n";

}  // namespace

// Chooses by the same plat::RussianLocale test as FieldTypeNamesHelp, so the two halves of the
// printed help come out in one language; another language would have to be added in both
// functions. The result points to a constant text that lasts for the whole run and is not to be
// freed. RunIlvar asks for it on --help, -h or help, before it parses a command or opens a table,
// so help needs no valid file. A bad command line does not print this text, only a short message
// that points to --help.
const char* IlvarHelp() { return plat::RussianLocale() ? kHelpRu : kHelpEn; }

}  // namespace ilvar::tool
