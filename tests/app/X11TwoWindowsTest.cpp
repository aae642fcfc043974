// SPDX-License-Identifier: MIT
// Two real programs on one "ms.d" under the test's own X server, each
// adding a grade in its editor and closing it: the second is asked before
// anything is overwritten, and with "load the file" neither grade is lost.
// Runs under tests/support/with-xvfb.sh.
#include <xcb/xcb.h>

#include <QAction>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/FormFixture.h"
#include "tests/app/XdoTool.h"

namespace vorn::testing {
namespace {

constexpr int kWaitMs = 10000;

void Xdo(const std::string& arguments) {
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// The visible windows of a process with this title.
std::vector<std::string> Windows(qint64 pid, const char* title) {
  std::istringstream lines(XdoOutput("search --all --onlyvisible --pid " + std::to_string(pid) +
                                     " --name '" + title + "'"));
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) found.push_back(line);
  return found;
}

template <class F>
bool WaitFor(F condition, int wait_ms = kWaitMs) {
  for (int waited = 0; waited < wait_ms; waited += 50) {
    if (condition()) return true;
    QThread::msleep(50);
  }
  return condition();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

// Pings the program that owns the window as a window manager does
// (_NET_WM_PING) and waits for its answer. The program reads its X events
// in order, so the answer proves it has read everything the server gave it
// before; a second ping, sent once the first is answered, is read in a later
// pass of its event loop, after the events of the first pass reached the
// widgets. So after Settle the program has handled all input sent before.
bool Settle(const std::string& window) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  // The answer goes to the root window, to those who listen for its
  // structure's changes.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  std::free(xcb_request_check(
      connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
  const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
  const auto target = static_cast<xcb_window_t>(std::stoul(window));
  bool answered = true;
  for (std::uint32_t token = 1; answered && token <= 2; ++token) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = target;
    event.data.data32[3] = token;
    xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    answered = WaitFor([&] {
      bool pong = false;
      while (xcb_generic_event_t* got = xcb_poll_for_event(connection)) {
        if ((got->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(got);
          pong = pong || (message->window == root && message->type == protocols &&
                          message->data.data32[0] == ping && message->data.data32[2] == target &&
                          message->data.data32[3] == token);
        }
        std::free(got);
      }
      return pong;
    });
  }
  xcb_disconnect(connection);
  return answered;
}

// Asks a window to close as a window manager's close button does: the
// program gets WM_DELETE_WINDOW and decides.
void AskToClose(const std::string& window) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  const auto atom = [&](const char* name) { return Atom(connection, name); };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(std::stoul(window));
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Checked, so that the request has reached the server before the
  // connection goes.
  std::free(xcb_request_check(
      connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                         reinterpret_cast<const char*>(&event))));
  xcb_disconnect(connection);
}

// Asks again, as a user clicks again, until `done`: a program busy with the
// events before may let the first request go by.
template <class F>
bool CloseUntil(const std::string& window, F done) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    AskToClose(window);
    if (WaitFor(done, kWaitMs / 5)) return true;
  }
  return false;
}

// The grade names the file holds, as the next start would read them.
std::vector<std::string> GradeNamesInFile() {
  ilvar::TIlvarTable table;
  table.SetName("Check");
  table.SetTableName("ms.d");
  table.SetLoadMode(ilvar::lmFile);
  table.Open();
  std::vector<std::string> names;
  for (table.First(); !table.Eof(); table.Next()) names.push_back(table.FieldByName("MS")->AsString());
  return names;
}

bool Holds(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class X11TwoWindows : public FormTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under tests/support/with-xvfb.sh";
    WriteDefaultGrades();
    // The grade button where the program has it: this process lays out the
    // same window.
    QToolBar* tools = Form().findChild<QToolBar*>("ToolBar1");
    ASSERT_NE(tools, nullptr);
    QAction* ms = Form().findChild<QAction*>("MS");
    ASSERT_NE(ms, nullptr);
    QWidget* button = tools->widgetForAction(ms);
    ASSERT_NE(button, nullptr);
    grade_button_ = button->mapTo(&Form(), button->rect().center());
    CloseForm();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.Path()));
    for (QProcess* program : {&first_, &second_}) {
      program->setProcessEnvironment(environment);
      program->setWorkingDirectory(QString::fromStdString(dir_.Path()));
    }
  }
  void TearDown() override {
    for (QProcess* program : {&first_, &second_}) {
      if (program->state() != QProcess::NotRunning) {
        program->kill();
        program->waitForFinished(5000);
      }
    }
  }

  // Starts the program; its main window.
  std::string Start(QProcess& program) {
    program.start(VORN_PROGRAM, {});
    EXPECT_TRUE(program.waitForStarted(5000));
    std::string window;
    EXPECT_TRUE(WaitFor([&] {
      const auto found = Windows(program.processId(), "VORN калькулятор");
      if (found.size() == 1) window = found[0];
      return !window.empty();
    }));
    return window;
  }

  // Opens the grade editor of the program whose main window this is.
  std::string OpenEditor(QProcess& program, const std::string& main_window) {
    Xdo("mousemove --window " + main_window + " " + std::to_string(grade_button_.x()) + " " +
        std::to_string(grade_button_.y()) + " click 1");
    std::string editor;
    EXPECT_TRUE(WaitFor([&] {
      const auto found = Windows(program.processId(), "БД Марка стали");
      if (found.size() == 1) editor = found[0];
      return !editor.empty();
    }));
    // Found is not yet handled: the program may still be busy with its
    // showing (the grid takes the focus then) when the keys come.
    if (!editor.empty()) {
      EXPECT_TRUE(Settle(editor)) << "the editor does not answer";
    }
    return editor;
  }

  // Adds a grade in the editor with the keyboard and posts it with the
  // navigator's Post button.
  void AddGrade(const std::string& editor, const char* name) {
    Xdo("windowfocus --sync " + editor);
    ASSERT_TRUE(WaitFor([&] { return XdoOutput("getwindowfocus") == editor; }));
    // The grade's column first, wherever the grid stood.
    Xdo("key Left Insert");
    Xdo(std::string("type '") + name + "'");
    Xdo("key Tab");
    Xdo("type 7856");
    // The keys handled, so the click posts the grade as typed.
    ASSERT_TRUE(Settle(editor)) << "the editor does not answer";
    // DBNavigator1 at (34, 144), 152 by 18: Post is the third of its four.
    Xdo("mousemove --window " + editor + " 129 153 click 1");
    // The click handled before the window is asked to close.
    ASSERT_TRUE(Settle(editor)) << "the editor does not answer";
  }

  bool EditorOpen(QProcess& program) {
    return !Windows(program.processId(), "БД Марка стали").empty();
  }
  // What the program shows, for a failure's message.
  static std::string Shown(QProcess& program) {
    return XdoOutput("search --all --onlyvisible --pid " + std::to_string(program.processId()) +
                     " --name '.*' getwindowname %@") +
           program.readAllStandardError().toStdString();
  }

  QPoint grade_button_;
  QProcess first_;
  QProcess second_;
};

TEST_F(X11TwoWindows, NeitherGradeIsLostWithoutTheUserChoosingToOverwrite) {
  const std::string first = Start(first_);
  const std::string second = Start(second_);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Side by side: both open in the middle of the screen, one over the
  // other.
  Xdo("windowmove --sync " + first + " 10 10");
  Xdo("windowmove --sync " + second + " 600 10");
  // Both read the file before either saves.
  const std::string first_editor = OpenEditor(first_, first);
  ASSERT_FALSE(first_editor.empty());
  AddGrade(first_editor, "A1");
  ASSERT_TRUE(CloseUntil(first_editor, [&] { return !EditorOpen(first_); })) << Shown(first_);
  EXPECT_TRUE(Holds(GradeNamesInFile(), "A1"));

  const std::string second_editor = OpenEditor(second_, second);
  ASSERT_FALSE(second_editor.empty());
  AddGrade(second_editor, "B2");
  // The question, over the second program's windows.
  std::string question;
  ASSERT_TRUE(CloseUntil(second_editor, [&] {
    for (const std::string& window : Windows(second_.processId(), "VORN калькулятор"))
      if (window != second) question = window;
    return !question.empty();
  })) << Shown(second_);
  // Nothing is written while it asks.
  EXPECT_TRUE(Holds(GradeNamesInFile(), "A1"));
  EXPECT_FALSE(Holds(GradeNamesInFile(), "B2"));
  // "Загрузить файл", the button before the focused "Вернуться к правке".
  Xdo("windowfocus --sync " + question);
  Xdo("key shift+Tab space");
  ASSERT_TRUE(WaitFor([&] {
    return Windows(second_.processId(), "VORN калькулятор").size() == 1;
  }));
  // The editor stays open on the file as it now is; the grade made again
  // is saved without a question.
  ASSERT_TRUE(EditorOpen(second_));
  AddGrade(second_editor, "B2");
  ASSERT_TRUE(CloseUntil(second_editor, [&] { return !EditorOpen(second_); })) << Shown(second_);
  const std::vector<std::string> names = GradeNamesInFile();
  EXPECT_TRUE(Holds(names, "A1"));
  EXPECT_TRUE(Holds(names, "B2"));
  EXPECT_EQ(names.size(), 5u);
}

}  // namespace
}  // namespace vorn::testing
