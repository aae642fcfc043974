// SPDX-License-Identifier: MIT
#include "app/DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vorn {

// Works out, before Qt starts, which platforms it would try and whether one of them can open a
// window. CurrentDisplayEnvironment gathers the argument, the variables and two probe functions
// into a TDisplayEnvironment. ChooseDisplay turns that into an ordered list and stops at the first
// entry Usable accepts. The checks reach plugins and sockets only through HasPlugin and
// CanConnect, so the choice can also be run on made-up answers.
const char* const kNoDisplayMessage =
    "vorn: нет дисплея для окна программы: ни X11, ни Wayland с его модулем Qt недоступны.\n"
    "vorn: no display to open the window on: neither X11 nor Wayland with its Qt plugin can be "
    "used.\n";

namespace {

// "xcb:opt=1" is the platform "xcb".
std::string PlatformName(const std::string& entry) { return entry.substr(0, entry.find(':')); }

// Splits at ';' and drops empty items: "xcb:opt=1;;wayland" gives "xcb" and "wayland".
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    // The last item has no ';' after it; min turns npos into the list's size, so start becomes
    // size + 1 and the loop ends.
    const std::size_t end = std::min(list.find(';', start), list.size());
    std::string name = PlatformName(list.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

// The X server's local socket of a display ":1", ":1.0" or "unix:1", or
// empty for a display on another host.
std::string XSocket(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return {};
  // For ":1.0" the colon is at 0 and the dot at 2, so one character, "1", is taken. Without a dot
  // the count is huge and substr cuts it at the end of the text.
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return "/tmp/.X11-unix/X" + number;
}

bool XUsable(const TDisplayEnvironment& env) {
  if (env.Display.empty() || !env.HasPlugin("xcb")) return false;
  const std::string socket = XSocket(env.Display);
  // No local socket can be derived, so nothing is probed: "host:0" is accepted for its colon, and
  // a text without a colon is refused.
  if (socket.empty()) return env.Display.find(':') != std::string::npos;
  // An X server may listen on the abstract name, on the socket file or on both; one answer is
  // enough.
  return env.CanConnect(socket, true) || env.CanConnect(socket, false);
}

bool WaylandUsable(const TDisplayEnvironment& env, const std::string& plugin) {
  if (!env.HasPlugin(plugin)) return false;
  const std::string name = env.WaylandDisplay.empty() ? "wayland-0" : env.WaylandDisplay;
  std::string socket = name;
  // The name is never empty here, because of the default above, so front() is valid. An absolute
  // path is used as it stands and needs no runtime folder.
  if (name.front() != '/') {
    if (env.RuntimeDir.empty()) return false;
    socket = env.RuntimeDir + "/" + name;
  }
  return env.CanConnect(socket, false);
}

bool Usable(const TDisplayEnvironment& env, const std::string& platform) {
  if (platform == "xcb") return XUsable(env);
  if (platform == "wayland" || platform == "wayland-egl") return WaylandUsable(env, platform);
  return env.HasPlugin(platform);
}

bool ConnectLocal(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte. The address is zeroed, so copying from position 1
  // leaves that byte in place.
  const std::size_t offset = abstract ? 1 : 0;
  // Using >= keeps at least one zero byte after the path.
  if (path.size() + offset >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Counts only the bytes in use: in an abstract name trailing zeros would be part of the name,
  // and the connection would go to a different one.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return connected;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// Example: on a Wayland session whose compositor does not answer while X11 does, Tried is wayland,
// xcb and Platform becomes "xcb". When the first entry works, Platform stays empty.
TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env) {
  TDisplayChoice choice;
  const bool told = !env.PlatformArgument.empty() || !env.QtPlatform.empty();
  if (told) {
    choice.Tried = SplitList(!env.PlatformArgument.empty() ? env.PlatformArgument : env.QtPlatform);
  } else if (!env.WaylandDisplay.empty() || env.SessionType == "wayland") {
    choice.Tried = {"wayland", "xcb"};
  } else {
    choice.Tried = {"xcb"};
  }
  for (std::size_t i = 0; i < choice.Tried.size(); ++i) {
    if (!Usable(env, choice.Tried[i])) continue;
    choice.Usable = true;
    // Named by the user, the list stays the user's: Qt tries it in order.
    if (!told && i > 0) choice.Platform = choice.Tried[i];
    break;
  }
  return choice;
}

TDisplayEnvironment CurrentDisplayEnvironment(int argc, char** argv,
                                              std::vector<std::string> plugin_dirs) {
  TDisplayEnvironment env;
  // Stops one short of argc so that argv[i + 1] is a real argument; when the option is repeated,
  // the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      env.PlatformArgument = argv[i + 1];
  }
  env.QtPlatform = Env("QT_QPA_PLATFORM");
  env.Display = Env("DISPLAY");
  env.WaylandDisplay = Env("WAYLAND_DISPLAY");
  env.RuntimeDir = Env("XDG_RUNTIME_DIR");
  env.SessionType = Env("XDG_SESSION_TYPE");
  // The folders are moved into the function object, which may be called long after this function
  // has returned.
  env.HasPlugin = [dirs = std::move(plugin_dirs)](const std::string& name) {
    // Most plugins are named after their platform; Wayland's is the generic
    // one (or, for "wayland" too, the EGL one).
    std::vector<std::string> files{"libq" + name + ".so"};
    if (name == "wayland") files = {"libqwayland-generic.so", "libqwayland-egl.so"};
    for (const std::string& dir : dirs) {
      for (const std::string& file : files) {
        // With an error code, a folder that cannot be read counts as lacking the plugin instead of
        // throwing.
        std::error_code ignored;
        if (std::filesystem::exists(dir + "/platforms/" + file, ignored)) return true;
      }
    }
    return false;
  };
  env.CanConnect = ConnectLocal;
  return env;
}

}  // namespace vorn
