// SPDX-License-Identifier: MIT
// The program itself under a real X server: started in a directory, it
// shows its window with the grades of that directory's "ms.d", and its Exit
// button ends it after writing the settings; without "ms.d" it shows only
// the error report and ends with a failure. Runs under
// tests/support/with-xvfb.sh.
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/app/FormFixture.h"
#include "tests/app/XdoTool.h"

namespace vorn::testing {
namespace {

using testsupport::ReadFileBytes;

// The first window whose title is the program's, waited for up to ten
// seconds; empty when none shows.
std::string WaitForWindow() {
  std::string found;
  const bool shown = QTest::qWaitFor(
      [&found] {
        found = XdoOutput("search --onlyvisible --name 'VORN калькулятор'");
        return !found.empty();
      },
      10000);
  return shown ? found.substr(0, found.find('\n')) : std::string();
}

class X11Program : public FormTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under tests/support/with-xvfb.sh";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.Path()));
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(QString::fromStdString(dir_.Path()));
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
  }
  void Start() {
    program_.start(VORN_PROGRAM, {});
    ASSERT_TRUE(program_.waitForStarted(5000));
  }

  QProcess program_;
};

TEST_F(X11Program, ShowsItsWindowWithTheDirectorysGradesAndExitWritesTheSettings) {
  WriteDefaultGrades();
  Start();
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const std::string geometry = XdoOutput("getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Geometry: 219x391"), std::string::npos) << geometry;
  // Centred on the 1024 by 768 screen of with-xvfb.sh.
  EXPECT_NE(geometry.find("Position: 402,188"), std::string::npos) << geometry;
  // The Exit button, the tool bar's first, below the 20-pixel menu.
  ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 12 34 click 1").c_str()), 0);
  ASSERT_TRUE(program_.waitForFinished(10000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_EQ(ReadFileBytes(IniPath()),
            "[USES]\nEd1=\xF2\xED.\nEd2=\xF2\xED.\n\n[COLOR]\nFon=16777215\n");
}

TEST_F(X11Program, WithoutGradesFileOnlyTheErrorReportShowsAndTheProgramFails) {
  Start();
  const std::string box = WaitForWindow();
  ASSERT_FALSE(box.empty());
  const std::string geometry = XdoOutput("getwindowgeometry " + box);
  EXPECT_EQ(geometry.find("Geometry: 219x391"), std::string::npos) << geometry;
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + box + " key Return").c_str()), 0);
  ASSERT_TRUE(program_.waitForFinished(10000));
  EXPECT_EQ(program_.exitCode(), 1);
  EXPECT_TRUE(XdoOutput("search --onlyvisible --name 'VORN калькулятор'").empty());
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

}  // namespace
}  // namespace vorn::testing
