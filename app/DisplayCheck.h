// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorn {

// What decides where the window can open, read before Qt starts: Qt takes
// the platform from -platform or QT_QPA_PLATFORM (a list separated by ';',
// each name maybe followed by ':' and options); without either it tries
// Wayland, then X11, on a Wayland session (WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland), and X11 alone elsewhere. A plugin that cannot
// start makes it try the next, and none left makes it abort.
struct TDisplayEnvironment {
  std::string PlatformArgument;  // -platform NAME, empty when not given
  std::string QtPlatform;        // QT_QPA_PLATFORM
  std::string Display;           // DISPLAY
  std::string WaylandDisplay;    // WAYLAND_DISPLAY
  std::string RuntimeDir;        // XDG_RUNTIME_DIR
  std::string SessionType;       // XDG_SESSION_TYPE
  // Whether Qt has the platform plugin of that name ("xcb", "wayland").
  std::function<bool(const std::string& name)> HasPlugin;
  // Whether a local socket accepts a connection.
  std::function<bool(const std::string& path, bool abstract)> CanConnect;
};

struct TDisplayChoice {
  // False: no platform Qt would try can open the window.
  bool Usable = false;
  // The platform to tell Qt (QT_QPA_PLATFORM), empty to leave its choice;
  // set when Qt's own first choice cannot work and a later one can.
  std::string Platform;
  // The platforms Qt would try, in its order.
  std::vector<std::string> Tried;
};

// Qt's choice, and whether it can work: X11 needs its plugin and a DISPLAY
// whose local socket answers (a display on another host is taken as it
// is), Wayland its plugin and the compositor's socket; any other platform
// named needs only its plugin.
TDisplayChoice ChooseDisplay(const TDisplayEnvironment& environment);

// The environment of this process, with Qt's plugin folders and real
// sockets; argv for -platform.
TDisplayEnvironment CurrentDisplayEnvironment(int argc, char** argv,
                                              std::vector<std::string> plugin_dirs);

// The one sentence, in Russian and then in English, that the program says
// on standard error when it has no display to open its window on.
extern const char* const kNoDisplayMessage;

}  // namespace vorn
