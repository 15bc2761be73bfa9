# Thin wrapper over CMake presets. Every target installs what it needs first.
.PHONY: all deps deps-test build run test test-asan release bench soak install uninstall clean windows test-windows

PRESET ?= dev
PREFIX ?= $(HOME)/.local

all: build

deps:
	@bash scripts/deps.sh

# What only the tests use (a KDE session among them): not for make run.
deps-test:
	@bash scripts/deps.sh test

build/build.ninja: | deps
	cmake --preset dev

build: deps build/build.ninja
	cmake --build --preset dev

run: build
	@bash scripts/run.sh build/glimmet

test: build deps-test
	ctest --preset dev

build-asan/build.ninja: | deps
	cmake --preset asan

test-asan: deps-test build-asan/build.ninja
	cmake --build --preset asan
	ctest --preset asan

release: deps
	cmake --preset release
	cmake --build --preset release

bench: build
	bash bench/run-tick-bench.sh build

soak: build
	bash bench/run-soak.sh build

install: release
	cmake --install build-release --prefix "$(PREFIX)"

uninstall:
	bash scripts/uninstall.sh build-release

# The Windows program, cross-built with mingw-w64: build-windows/glimmet.exe.
build-windows/build.ninja: | deps
	cmake --preset windows

windows: deps build-windows/build.ninja
	cmake --build --preset windows

# Its tests under Wine, on a throw-away X11 desktop.
test-windows: windows
	bash tests/windows/run.sh

clean:
	rm -rf build build-asan build-release build-windows
