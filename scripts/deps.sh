#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; with the
# argument "test" also what only the tests need.
# Idempotent: when every package is present it installs nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config
  qt6-base-dev libxcb1-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-res0-dev libxcb-record0-dev
  libgtest-dev libbenchmark-dev
  # the Windows program: cross compiler, and Wine to run it and its tests
  # (e2fsprogs: chattr, for a folder even root can't write)
  g++-mingw-w64-x86-64 wine64 wine e2fsprogs
  # the window's font (Tahoma)
  fonts-wine
  # running under a virtual desktop and driving it like a user
  xvfb xauth openbox xdotool xclip imagemagick x11-utils x11-xserver-utils xrestop wmctrl
  python3
  # benchmark profiles (make bench with BENCH_PROFILE=1)
  valgrind
  # the store's tests: ACLs, extended attributes, failures at exact moments
  acl attr strace
  # install checks
  desktop-file-utils appstream
  # Wayland sessions: building against PipeWire, and a headless GNOME session
  # (compositor, XWayland, PipeWire, portals) with a driver and test windows
  libpipewire-0.3-dev mutter xwayland pipewire pipewire-bin wireplumber
  xdg-desktop-portal xdg-desktop-portal-gnome dbus-daemon dbus-bin
  python3-dbus python3-gi qt6-wayland util-linux procps
)

if [ "${1:-}" = test ]; then
  packages+=(
    # KDE session tests: a headless kwin with its XWayland and the KDE
    # screen-cast portal (which needs Qt 5's Wayland plugin to see kwin)
    kwin-wayland xdg-desktop-portal-kde qtwayland5
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
