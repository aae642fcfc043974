# SPDX-License-Identifier: MIT
# Installs the Debian packages given as arguments, only those not installed yet.
# Sourced by the test and run commands.
vorn_ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Packages by purpose; each command asks for the groups it uses.
# Building the default tree (scripts/run builds the same tree as the test
# command, tests included): compiler, CMake, ICU, GoogleTest, Qt 6, and the
# fonts the windows are drawn in.
VORN_BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev libicu-dev
                     qt6-base-dev qt6-svg-dev libgl-dev fonts-wine fonts-liberation2)
# Running the tests: a private X server and typed keys for the X11 suite;
# the desktop entry, package, metadata, manual and completion checks. (The
# sanitizer builds use GCC, whose runtimes come with g++.)
VORN_TEST_PACKAGES=(xvfb xdotool desktop-file-utils dpkg-dev appstream man-db bash-completion
                    # The windows on other desktops: Qt's Russian texts, the Wayland
                    # plugin and a headless compositor to run it under, a dark theme.
                    qt6-translations-l10n qt6-wayland weston qt6ct)
# The two-window test closes windows as a window manager does, through xcb.
VORN_TEST_PACKAGES+=(libxcb1-dev)
# The fuzzing leg of the test command: clang and its fuzzer and sanitizer
# runtimes, in the version of the default clang.
VORN_FUZZ_PACKAGES=(clang libclang-rt-dev)
# The benchmarks, built when Google Benchmark is there; the test command
# runs each at its smallest size.
VORN_BENCH_PACKAGES=(libbenchmark-dev libsqlite3-dev)
# The screenshots (scripts/screenshot, scripts/screenshot-windows,
# scripts/dbwidgets-shot): X server, window manager for the title bars,
# window lookup and capture.
VORN_SCREENSHOT_PACKAGES=(xvfb xauth xdotool x11-utils matchbox-window-manager imagemagick)
# The package check on a clean system (scripts/package-check).
VORN_PACKAGE_CHECK_PACKAGES=(debootstrap dpkg-dev lintian desktop-file-utils xvfb xauth xdotool imagemagick
                             x11-utils matchbox-window-manager)
# The library's consumer check (pkg-config) and its API reference (Doxygen).
VORN_TEST_PACKAGES+=(pkgconf doxygen)
