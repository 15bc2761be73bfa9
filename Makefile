# Thin wrapper over CMake presets. Every target installs what it needs first.
.PHONY: all deps build run test test-asan release bench soak install uninstall clean

PRESET ?= dev
PREFIX ?= $(HOME)/.local

all: build

deps:
	@bash scripts/deps.sh

build/build.ninja: | deps
	cmake --preset dev

build: deps build/build.ninja
	cmake --build --preset dev

run: build
	@bash scripts/run.sh build/glimmet

test: build
	ctest --preset dev

build-asan/build.ninja: | deps
	cmake --preset asan

test-asan: deps build-asan/build.ninja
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

clean:
	rm -rf build build-asan build-release
