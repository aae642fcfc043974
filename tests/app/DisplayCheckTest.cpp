// SPDX-License-Identifier: MIT
// Where the window can open, decided before Qt starts, over made-up
// environments: which plugins exist and which sockets answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/DisplayCheck.h"

namespace vorn {
namespace {

// Tests the choice of a display without opening one. Each row of the table is turned into an
// environment whose plugin and socket probes look in the row's own sets, and ChooseDisplay is
// judged by its verdict, the platform it names and the platforms it tried. Two further tests check
// the wording of the no-display message and the plugin probe that CurrentDisplayEnvironment
// builds, the latter over real files in a temporary folder.
struct TDisplayCase {
  const char* Name;
  const char* Argument;
  const char* QtPlatform;
  const char* Display;
  const char* WaylandDisplay;
  const char* SessionType;
  std::set<std::string> Plugins;
  std::set<std::string> Sockets;  // "@path" for an abstract one
  bool Usable;
  const char* Platform;
  std::vector<std::string> Tried;
};

void PrintTo(const TDisplayCase& each, std::ostream* out) { *out << each.Name; }

const std::set<std::string> kBoth = {"xcb", "wayland"};
const std::set<std::string> kXOnly = {"xcb"};

class DisplayCheck : public ::testing::TestWithParam<TDisplayCase> {};

TEST_P(DisplayCheck, Choose) {
  const TDisplayCase& c = GetParam();
  TDisplayEnvironment env;
  env.PlatformArgument = c.Argument;
  env.QtPlatform = c.QtPlatform;
  env.Display = c.Display;
  env.WaylandDisplay = c.WaylandDisplay;
  env.RuntimeDir = "/run/user/1000";
  env.SessionType = c.SessionType;
  env.HasPlugin = [&](const std::string& name) { return c.Plugins.count(name) != 0; };
  // An "@" marks abstract sockets in the sets. With display ":0.0" and only "@/tmp/.X11-unix/X0"
  // listed, the plain path does not answer and the abstract one does.
  env.CanConnect = [&](const std::string& path, bool abstract) {
    return c.Sockets.count((abstract ? "@" : "") + path) != 0;
  };
  const TDisplayChoice choice = ChooseDisplay(env);
  EXPECT_EQ(choice.Usable, c.Usable);
  EXPECT_EQ(choice.Platform, c.Platform);
  // The order counts too: where both are tried, Wayland comes before X11.
  EXPECT_EQ(choice.Tried, c.Tried);
}

// These strings must stay above the table, which copies them while the file's globals are
// initialised from top to bottom.
const std::string kX0 = "/tmp/.X11-unix/X0";
const std::string kWayland = "/run/user/1000/wayland-0";

// Platform is filled in only where Wayland was wanted, its plugin is missing and X11 answers. A
// display on another host counts as usable though no socket is listed for it. A platform asked for
// by name gets no fallback: "wayland" without its plugin fails even with X11 answering. A list is
// split at semicolons and its options are dropped, so "wayland;xcb:nograb" tries wayland, then
// xcb.
const TDisplayCase kCases[] = {
    {"NothingSet", "", "", "", "", "", kBoth, {}, false, "", {"xcb"}},
    {"X11", "", "", ":0", "", "", kBoth, {kX0}, true, "", {"xcb"}},
    {"X11AbstractSocket", "", "", ":0.0", "", "", kBoth, {"@" + kX0}, true, "", {"xcb"}},
    {"X11ServerGone", "", "", ":0", "", "", kBoth, {}, false, "", {"xcb"}},
    {"X11OnAnotherHost", "", "", "host:10", "", "", kBoth, {}, true, "", {"xcb"}},
    {"X11WithoutItsPlugin", "", "", ":0", "", "", {"wayland"}, {kX0}, false, "", {"xcb"}},
    {"Wayland", "", "", "", "wayland-0", "", kBoth, {kWayland}, true, "", {"wayland", "xcb"}},
    {"WaylandWithoutPluginFallsBackToXWayland",
     "",
     "",
     ":0",
     "wayland-0",
     "",
     kXOnly,
     {kX0, kWayland},
     true,
     "xcb",
     {"wayland", "xcb"}},
    {"WaylandWithoutPluginAndNoX",
     "",
     "",
     "",
     "wayland-0",
     "",
     kXOnly,
     {kWayland},
     false,
     "",
     {"wayland", "xcb"}},
    {"WaylandSessionDefaultSocket",
     "",
     "",
     "",
     "",
     "wayland",
     kBoth,
     {kWayland},
     true,
     "",
     {"wayland", "xcb"}},
    {"WaylandCompositorGone",
     "",
     "",
     "",
     "wayland-1",
     "",
     kBoth,
     {kWayland},
     false,
     "",
     {"wayland", "xcb"}},
    {"AskedForOffscreen", "", "offscreen", "", "", "", {"offscreen"}, {}, true, "", {"offscreen"}},
    {"AskedForAMissingPlugin", "", "wayland", ":0", "", "", kXOnly, {kX0}, false, "", {"wayland"}},
    {"AskedForAListWithOptions",
     "",
     "wayland;xcb:nograb",
     ":0",
     "",
     "",
     kXOnly,
     {kX0},
     true,
     "",
     {"wayland", "xcb"}},
    {"ArgumentBeforeVariable", "xcb", "offscreen", ":0", "", "", kXOnly, {kX0}, true, "", {"xcb"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DisplayCheck, ::testing::ValuesIn(kCases),
                         [](const auto& each) { return std::string(each.param.Name); });

TEST(DisplayCheckMessage, IsOneSentenceInRussianAndOneInEnglish) {
  const std::string message = kNoDisplayMessage;
  EXPECT_NE(message.find("нет дисплея"), std::string::npos);
  EXPECT_NE(message.find("no display to open the window on"), std::string::npos);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The plugins are found by their file names in Qt's plugin folders; the
// Wayland platform's is the generic plugin or the EGL one.
TEST(DisplayCheckPlugins, AreFoundByTheirFilesInThePluginFolders) {
  // The process number keeps simultaneous runs out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorn-plugins-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "platforms");
  // Empty files will do, since the plugins are looked up by name. With the EGL plugin alone,
  // "wayland" is found while "wayland-generic" is not.
  for (const char* file : {"libqxcb.so", "libqwayland-egl.so"})
    std::ofstream(dir / "platforms" / file) << "";
  // A folder without the plugins comes first in the list and must not end the search.
  const TDisplayEnvironment env = CurrentDisplayEnvironment(0, nullptr, {"/nowhere", dir.string()});
  EXPECT_TRUE(env.HasPlugin("xcb"));
  EXPECT_TRUE(env.HasPlugin("wayland"));
  EXPECT_TRUE(env.HasPlugin("wayland-egl"));
  EXPECT_FALSE(env.HasPlugin("wayland-generic"));
  EXPECT_FALSE(env.HasPlugin("offscreen"));
  // A failed EXPECT does not end the test, so the folder is removed then as well.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorn
