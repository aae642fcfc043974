// SPDX-License-Identifier: MIT
// The key filters under a real X server: keys typed with xdotool reach the
// window as a keyboard's do (Ctrl+V as "\x16"), and pasting goes through the
// X clipboard. Runs under tests/support/with-xvfb.sh.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

// How long a wait for the window's state may take before the test fails.
constexpr int kWaitMs = 5000;

// Takes every event of the marker key Pause, so no widget sees it, and counts
// its releases.
class TMarkerKey : public QObject {
 public:
  static constexpr Qt::Key kKey = Qt::Key_Pause;
  int Releases = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
      return false;
    }
    if (static_cast<QKeyEvent*>(event)->key() != kKey) return false;
    if (type == QEvent::KeyRelease) ++Releases;
    return true;
  }
};

class X11Keys : public FormTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under tests/support/with-xvfb.sh";
    WriteDefaultGrades();
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    QApplication::instance()->installEventFilter(&marker_);
  }
  void TearDown() override { QApplication::instance()->removeEventFilter(&marker_); }

  // Runs xdotool, then types the marker key, and waits until the window has
  // taken the marker: the server hands the events over in the order they
  // were made, so what xdotool sent before it has arrived too.
  void Xdo(const std::string& arguments) {
    const int before = marker_.Releases;
    // A second xdotool: the first's type command would type the marker's name.
    ASSERT_EQ(std::system(("xdotool " + arguments + " && xdotool key Pause").c_str()), 0)
        << arguments;
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker_.Releases > before; }, kWaitMs)) << arguments;
  }
  QLineEdit* Focus(const char* name) {
    QLineEdit* edit = Edit(name);
    edit->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, kWaitMs)) << name;
    return edit;
  }

  TMarkerKey marker_;
};

TEST_F(X11Keys, LettersAndSignsAreRefusedAndAFullStopBecomesAComma) {
  QLineEdit* edit = Focus("Edit7");
  Xdo("type --delay 10 'aZ -+*/=e'");
  EXPECT_EQ(edit->text(), "");
  Xdo("type --delay 10 '1.5.,7'");
  EXPECT_EQ(edit->text(), "1,5");
  Xdo("key BackSpace");
  EXPECT_EQ(edit->text(), "1,");
  QLineEdit* pieces = Focus("Edit9");
  Xdo("type --delay 10 '60.0,0'");
  EXPECT_EQ(pieces->text(), "6000");
}

TEST_F(X11Keys, ControlCharactersAreRefusedAsTheFilterSays) {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText("77");
  QLineEdit* edit = Focus("Edit8");
  Xdo("key ctrl+v");
  EXPECT_EQ(edit->text(), "");
  Xdo("type 12");
  ASSERT_EQ(edit->text(), "12");
  edit->selectAll();
  Xdo("key ctrl+c");
  EXPECT_EQ(clipboard->text(), "77");
  Xdo("key ctrl+x");
  EXPECT_EQ(edit->text(), "12");
  Xdo("key ctrl+z Return Escape");
  EXPECT_EQ(edit->text(), "12");
  edit->deselect();
  edit->end(false);
  Xdo("key ctrl+h");  // the backspace character
  EXPECT_EQ(edit->text(), "1");
}

TEST_F(X11Keys, ShiftInsertPastesUnfiltered) {
  QApplication::clipboard()->setText("a1");
  QLineEdit* edit = Focus("Edit7");
  Xdo("key shift+Insert");
  EXPECT_EQ(edit->text(), "a1");
}

TEST_F(X11Keys, ContextMenuPastesUnfiltered) {
  QApplication::clipboard()->setText("x,9");
  QLineEdit* edit = Focus("Edit2");
  const QPoint centre = edit->mapToGlobal(edit->rect().center());
  bool pasted = false;
  // The menu runs its own loop: its Paste item is clicked from inside it,
  // once the menu is on the screen.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->windowHandle() == nullptr || !menu->windowHandle()->isExposed()) {
      return;
    }
    poll.stop();
    for (QAction* action : menu->actions()) {
      if (!action->text().startsWith("&Paste")) continue;
      const QPoint item = menu->mapToGlobal(menu->actionGeometry(action).center());
      pasted = std::system(("xdotool mousemove " + std::to_string(item.x()) + " " +
                            std::to_string(item.y()) + " click 1")
                               .c_str()) == 0;
    }
  });
  poll.start();
  Xdo("mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) + " click 3");
  EXPECT_TRUE(QTest::qWaitFor([&] { return pasted && edit->text() == "x,9"; }, kWaitMs));
  EXPECT_TRUE(pasted);
  EXPECT_EQ(edit->text(), "x,9");
}

}  // namespace
}  // namespace vorn::testing
