#!/usr/bin/env bash
# Builds what users download into dist/, all of the version in
# CMakeLists.txt:
#   glimmet_<version>_amd64.deb     the Debian package
#   glimmet-<version>-win64.zip     glimmet.exe, README.txt, LICENSE.txt
#   glimmet-<version>-win64.msi     the per-user Windows installer
# The Linux program is built with Debian's own build flags (hardening)
# into build-dist/, the Windows one into build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=$src/dist
work=$(mktemp -d "${TMPDIR:-/tmp}/glimmet-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Timestamps from the last commit, so that a rebuild gives the same files.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# -- the Linux program ------------------------------------------------------
# Debian's hardening flags, as a package build would pass them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-dist -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DGLIMMET_INSTALL_PROGRAMDIR=lib/glimmet \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-dist/CMakeCache.txt)
[ -n "$version" ] || { echo "dist: no version in build-dist/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$out"

# -- glimmet_<version>_amd64.deb ------------------------------------------
# Staged where dpkg-shlibdeps expects a package's files.
pkg=$work/deb/debian/glimmet
DESTDIR=$pkg cmake --install build-dist >/dev/null
exe=$pkg/usr/lib/glimmet/glimmet
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$exe"
doc=$pkg/usr/share/doc/glimmet
install -d "$doc" "$pkg/usr/share/man/man1"
install -m 644 packaging/debian/copyright "$doc/copyright"
date_r=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date_r/" packaging/debian/changelog.in | gzip -9n >"$doc/changelog.gz"
gzip -9n <packaging/glimmet.1 >"$pkg/usr/share/man/man1/glimmet.1.gz"
find "$pkg" -type d -exec chmod 755 {} +
find "$pkg" -type f -exec chmod 644 {} +
chmod 755 "$exe"

# The runtime libraries the program links, with Debian's minimum versions.
printf 'Source: glimmet\n\nPackage: glimmet\nArchitecture: amd64\n' >"$work/deb/debian/control"
depends=$(cd "$work/deb" && dpkg-shlibdeps -O "${exe#"$work/deb/"}" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dist: dpkg-shlibdeps found no libraries" >&2; exit 1; }
size=$(du -sk --apparent-size --exclude=DEBIAN "$pkg" | cut -f1)
mkdir -p "$pkg/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  packaging/debian/control.in >"$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
find "$pkg" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$out/glimmet_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "dist: $deb"

# -- the Windows program ----------------------------------------------------
[ -f build-windows/build.ninja ] || cmake --preset windows >/dev/null
cmake --build --preset windows --target glimmet
wexe=build-windows/glimmet.exe
win=$work/win
mkdir -p "$win"
cp "$wexe" "$win/glimmet.exe"
# Text files with Windows line ends, for Notepad and its kin.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
sed -e "s/@VERSION@/$version/g" packaging/windows/README.txt.in >"$work/README.txt"
crlf "$work/README.txt" "$win/README.txt"
crlf LICENSE "$win/LICENSE.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$win"/*

zip=$out/glimmet-${version}-win64.zip
rm -f "$zip"
(cd "$win" && zip -q -X -9 "$zip" glimmet.exe README.txt LICENSE.txt)
echo "dist: $zip"

# -- glimmet-<version>-win64.msi --------------------------------------------
msi=$out/glimmet-${version}-win64.msi
cp build-windows/frontend/win32/art/glimmet.ico "$win/"
bash scripts/msi.sh "$version" "$win" "$msi"
echo "dist: $msi"
