# Thin wrapper over CMake presets. Every target installs what it needs
# first, and no more (scripts/deps.sh, by purpose).
.PHONY: all deps build run test test-asan release bench bench-windows soak install uninstall clean windows test-windows \
        dist test-dist test-wlroots

PRESET ?= dev
PREFIX ?= $(HOME)/.local
DEPS = bash scripts/deps.sh

all: build

deps:
	@$(DEPS) build

build/build.ninja: | deps
	cmake --preset dev

build: deps build/build.ninja
	cmake --build --preset dev

run: build
	@bash scripts/run.sh build/glimmet

test: build
	@$(DEPS) test
	ctest --preset dev

# The program under a headless Sway alone (part of `make test` too): the
# full behaviour where Sway offers image-copy-capture (1.11 and later, as in
# Debian unstable), the line's "No pointer" where it doesn't.
test-wlroots: build
	@$(DEPS) test
	ctest --preset dev -R 'wlroots_session|FrameStore' --output-on-failure --verbose

build-asan/build.ninja: | deps
	cmake --preset asan

test-asan: deps build-asan/build.ninja
	@$(DEPS) test
	cmake --build --preset asan
	ctest --preset asan

release: deps
	cmake --preset release
	cmake --build --preset release

bench: build
	@$(DEPS) bench
	bash bench/run-tick-bench.sh build

# The Windows program under Wine beside a bare 10 ms timer, and how late it
# shows changes after stillness.
bench-windows: build windows
	@$(DEPS) bench
	bash bench/run-windows-bench.sh build build-windows

soak: build
	@$(DEPS) bench
	bash bench/run-soak.sh build

install: release
	cmake --install build-release --prefix "$(PREFIX)"

uninstall:
	bash scripts/uninstall.sh build-release

# The Windows program, cross-built with mingw-w64: build-windows/glimmet.exe.
build-windows/build.ninja: | deps
	@$(DEPS) windows
	cmake --preset windows

windows: deps build-windows/build.ninja
	@$(DEPS) windows
	cmake --build --preset windows

# Its tests under Wine, on a throw-away X11 desktop.
test-windows: windows
	bash tests/windows/run.sh

# What users download, into dist/: the Debian package, the Windows
# installer and the Windows zip, all of the version in CMakeLists.txt.
dist: deps
	@$(DEPS) windows package
	bash scripts/dist.sh

# The packages installed, run, removed: apt-get on this machine (as root),
# msiexec under Wine. Slow: outside `make test`, run by .ci/run.
# (The virtual desktop comes with the Windows tools.)
test-dist: dist
	cd tests/install && python3 -m unittest -v test_packages

clean:
	rm -rf build build-asan build-release build-windows build-dist dist
