// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "platform/ProgramInfo.h"

namespace vorn {

namespace {

// Written as UTF-8: it goes to the terminal unchanged. VORN_DEFAULT_TABLE is
// where the installed default grade table stands.
constexpr const char* kHelpRu =
    "Использование: vorn [--help | --version]\n"
    "\n"
    "VORN калькулятор - расчёт теоретического веса круглых стальных труб,\n"
    "общей длины, общего веса и количества труб. Окно программы открывается\n"
    "на дисплее из DISPLAY или WAYLAND_DISPLAY.\n"
    "\n"
    "Программа работает в каталоге данных $XDG_DATA_HOME/vorn (по умолчанию\n"
    "~/.local/share/vorn) и хранит там таблицу марок стали ms.d; каталог без\n"
    "неё сначала получает копию таблицы по умолчанию\n"
    "" VORN_DEFAULT_TABLE ". Единицы веса и цвет фона хранятся в файле\n"
    "настроек $XDG_CONFIG_HOME/vorn/vorn.ini (по умолчанию\n"
    "~/.config/vorn/vorn.ini), который записывается при закрытии окна.\n"
    "\n"
    "Переменные окружения:\n"
    "  DISPLAY, WAYLAND_DISPLAY   дисплей для окна; без них vorn сообщает об\n"
    "                             этом и ничего не запускает\n"
    "  QT_QPA_PLATFORM            платформа Qt (xcb, wayland, offscreen)\n"
    "  XDG_DATA_HOME              где каталог данных (~/.local/share)\n"
    "  XDG_CONFIG_HOME            где файл настроек (~/.config)\n"
    "  HOME                       домашний каталог, для значений по умолчанию\n"
    "  LC_ALL, LC_MESSAGES, LANG  язык этой справки (русский или английский)\n"
    "\n"
    "  -h, --help     эта справка\n"
    "  --version      версия программы\n"
    "\n"
    "Расчёт без окна: vorn-calc (vorn-calc --help).\n";

// Holds the same content in the same order as kHelpRu, so a change to an option, path or variable
// belongs in both. VORN_DEFAULT_TABLE is joined to its neighbours as an adjacent literal and must
// expand to a quoted string.
constexpr const char* kHelpEn =
    "Usage: vorn [--help | --version]\n"
    "\n"
    "VORN калькулятор, the calculator for round steel pipes: the theoretical\n"
    "weight of one metre, total length, total weight and number of pipes. Its\n"
    "window, in Russian, opens on the display in DISPLAY or WAYLAND_DISPLAY.\n"
    "\n"
    "The program runs in the data directory $XDG_DATA_HOME/vorn (by default\n"
    "~/.local/share/vorn) and keeps its grade table ms.d there; a directory\n"
    "without one first gets a copy of the default table\n"
    "" VORN_DEFAULT_TABLE ". The units and the background colour are kept in\n"
    "the settings file $XDG_CONFIG_HOME/vorn/vorn.ini (by default\n"
    "~/.config/vorn/vorn.ini), written when the window closes.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY   the display to open the window on; without\n"
    "                             either, vorn says so and starts nothing\n"
    "  QT_QPA_PLATFORM            Qt's platform plugin (xcb, wayland, offscreen)\n"
    "  XDG_DATA_HOME              where the data directory is (~/.local/share)\n"
    "  XDG_CONFIG_HOME            where the settings file is (~/.config)\n"
    "  HOME                       the user's home, for the defaults above\n"
    "  LC_ALL, LC_MESSAGES, LANG  the language of this help (Russian, English)\n"
    "\n"
    "  -h, --help     this help\n"
    "  --version      the program's version\n"
    "\n"
    "For calculations without a window: vorn-calc (vorn-calc --help).\n";

}  // namespace

// The locale is asked on each call, and the chosen literal is copied into the returned string.
std::string ProgramHelp() { return plat::RussianLocale() ? kHelpRu : kHelpEn; }

// Only the first argument is compared: "vorn --version --help" prints the version, and "vorn
// -platform xcb --help" returns -1. That value cannot be confused with the exit statuses 0 and 1.
int AnswerCommandLine(int argc, char** argv) {
  // With no arguments argv[1] is the terminating null pointer, which strcmp must not be given.
  if (argc < 2) return -1;
  std::string text;
  // The comparison is exact, so "--help=x" or "--HELP" is not taken as a request for help.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    text = ProgramHelp();
  } else if (std::strcmp(argv[1], "--version") == 0) {
    text = plat::VersionText("vorn");
  } else {
    // An unknown option is no error here and prints nothing; the caller carries on with the
    // arguments untouched.
    return -1;
  }
  // With an item size of 1, fwrite returns the number of bytes taken, so a partial write gives a
  // smaller count and false.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Standard output may be buffered, so fwrite can succeed although the bytes cannot be delivered,
  // as on a full disk. The flush brings that error out in time for the exit status; after a failed
  // write it is not tried.
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vorn
