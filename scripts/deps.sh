#!/usr/bin/env bash
# Installs what a make target needs on Debian 12, by purpose:
#   scripts/deps.sh build      building and running the program
#   scripts/deps.sh test       ... and its tests (X11, Wayland, install)
#   scripts/deps.sh windows    the Windows program (mingw-w64) and Wine
#   scripts/deps.sh bench      the benchmarks
#   scripts/deps.sh package    the Debian package, the Windows installer and zip
# Several may be named at once; none means build. Each group holds only
# what its purpose adds: the Makefile names every group a target needs.
# Idempotent: when every package is present it installs nothing.
set -euo pipefail

# A virtual X11 desktop driven like a user: tests and benchmarks share it.
desktop=(xvfb xauth openbox xdotool xclip imagemagick x11-utils x11-xserver-utils wmctrl python3)

packages=()
optional=()  # installed where the release has them
for purpose in "${@:-build}"; do
  case "$purpose" in
    build)
      # compilers, Qt 6 and XCB, PipeWire for Wayland sessions; the test
      # and benchmark libraries, since the development build compiles them
      # too; the window's font (Tahoma)
      packages+=(cmake ninja-build g++ make pkg-config python3
        qt6-base-dev libxcb1-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-res0-dev libxcb-record0-dev
        libxcb-xinput-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-shm0-dev
        libpipewire-0.3-dev libgtest-dev libbenchmark-dev
        # wlroots sessions: the screen-capture protocols' client code
        libwayland-dev wayland-protocols
        fonts-wine) ;;
    test)
      packages+=("${desktop[@]}" xrestop
        # the store's tests: ACLs, extended attributes, failures at exact
        # moments, a folder even root can't write (chattr)
        acl attr strace e2fsprogs
        # install checks
        desktop-file-utils appstream
        # a headless GNOME session: compositor, XWayland, PipeWire, portals,
        # with a driver and test windows
        mutter xwayland pipewire pipewire-bin wireplumber
        xdg-desktop-portal xdg-desktop-portal-gnome dbus-daemon dbus-bin
        python3-dbus python3-gi qt6-wayland util-linux procps
        # a headless KDE session: kwin with its XWayland and the KDE
        # screen-cast portal (which needs Qt 5's Wayland plugin to see kwin)
        kwin-wayland xdg-desktop-portal-kde qtwayland5
        # kwin 6 brings its screen casts only with its common files
        kwin-common
        # D-Bus calls from the tests (gdbus); the accessibility bus and a
        # client of it, as a screen reader uses them
        libglib2.0-bin at-spi2-core python3-pyatspi
        # a headless wlroots session (Sway) with its XWayland and backgrounds,
        # and a look at what the compositor offers
        sway swaybg wayland-utils
        # the copy keys under XFCE's and KDE's window managers, with their
        # default shortcuts
        xfwm4 kwin-x11)
      # where the release has them (not Debian 12): the wlroots session under
      # labwc, with its output and key tools; Plasma 6's shortcut service, a
      # package of its own (Plasma 5 has it with kwin)
      optional+=(labwc wtype wlr-randr kglobalacceld) ;;
    windows)
      # cross compiler and its artwork tools; Wine runs the program and its
      # tests on a virtual desktop
      packages+=(g++-mingw-w64-x86-64 wine64 wine fonts-wine imagemagick e2fsprogs "${desktop[@]}") ;;
    bench)
      # profiles (BENCH_PROFILE=1), the X server's own cost
      packages+=("${desktop[@]}" xrestop valgrind) ;;
    package)
      # dpkg-shlibdeps, the installer (wixl), the zip; lintian checks the
      # package in its tests
      packages+=(dpkg-dev wixl msitools zip unzip lintian) ;;
    *)
      echo "deps.sh: unknown purpose '$purpose' (build, test, windows, bench, package)" >&2
      exit 2 ;;
  esac
done

for p in "${optional[@]}"; do
  apt-cache show "$p" >/dev/null 2>&1 && packages+=("$p")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
# Another install running at the same time (a second make, the desktop's
# updater) holds dpkg's lock: wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock[@]}" update -qq
$sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
