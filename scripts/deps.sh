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

VORN_BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
                     libsqlite3-dev
                     qt6-base-dev qt6-svg-dev libgl-dev fonts-wine fonts-liberation2)
VORN_TEST_PACKAGES=(clang libclang-rt-14-dev xvfb xauth xdotool imagemagick x11-utils
                    matchbox-window-manager desktop-file-utils dpkg-dev appstream man-db
                    bash-completion)
# The package check on a clean system (scripts/package-check).
VORN_PACKAGE_CHECK_PACKAGES=(debootstrap dpkg-dev lintian desktop-file-utils xvfb xauth xdotool imagemagick
                             x11-utils matchbox-window-manager)
# The library's consumer check (pkg-config) and its API reference (Doxygen).
VORN_TEST_PACKAGES+=(pkgconf doxygen)
