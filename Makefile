# Thin wrapper over CMake. `make run` and `make test` set up a fresh Debian machine on the way.
JOBS       ?= $(shell nproc)
SKY_WERROR ?= OFF
CMAKE_FLAGS = -DSKY_WERROR=$(SKY_WERROR)

PREFIX     ?= /usr/local

.PHONY: help run test sanitize bench curve fuzz soak deps web-deps web-check build install package clean

# Plain `make` says what there is to make.
help:
	@echo "make run        install what is missing, build, and play in a window (ARGS=... for the game)"
	@echo "make test       install what is missing, build, and run the whole suite"
	@echo "make sanitize   the suite built with AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make bench      the benchmarks, each beside its reference"
	@echo "make curve      fly every level as a new player would: docs/difficulty.md and docs/difficulty.png"
	@echo "make fuzz       every fuzzer for FUZZ_SECONDS each (30 by default)"
	@echo "make soak       the long rounds: 1,000 kills during writes (KILLS=N), then 100 against 10,000 flights"
	@echo "make build      build the game only"
	@echo "make install    install the game under PREFIX (/usr/local by default; DESTDIR too)"
	@echo "make package    build a .deb of the game in build/release"
	@echo "make deps       install the Debian packages the build needs"
	@echo "make web-deps   build SDL2, Box2D and SQLite for the browser from Debian's sources (once)"
	@echo "make web-check  the browser toolchain's smoke test, run under node"
	@echo "make clean      remove the build folders"
	@echo "JOBS=N sets the build's and the tests' parallel jobs; SKY_WERROR=ON makes warnings errors."

deps:
	@scripts/install-deps

# The browser build's libraries, built once into build/web-deps; a later run returns at once.
web-deps: deps
	@JOBS=$(JOBS) scripts/build-web-deps

web-check: web-deps
	cmake -S cmake/web/smoke -B build/web-smoke -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/web/toolchain.cmake
	cmake --build build/web-smoke -j $(JOBS)
	cd build/web-smoke && ctest --output-on-failure

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target skyrocket

run: build
	./build/release/skyrocket $(ARGS)

# The program, its .desktop entry, icons and manual page under PREFIX (DESTDIR is honoured too).
install: build
	cmake --build build/release -j $(JOBS) --target skyrocket_desktop_files
	cmake --install build/release --prefix $(PREFIX) --strip

# A .deb of the same: sudo apt-get install ./build/release/skyrocket_*.deb
package: build
	cmake --build build/release -j $(JOBS) --target skyrocket_desktop_files
	cd build/release && cpack -G DEB
	@ls build/release/skyrocket_*.deb

test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSKY_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS) --target skyrocket_bench
	./build/release/skyrocket_bench $(ARGS)

# The difficulty curve: every level and the marathon's first minute flown by the human-like pilot.
# CURVE_ARGS=... for its options (--flights N, --marathons N, --jobs N, --levels FIRST-LAST).
curve: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target skyrocket_curve
	./build/release/skyrocket_curve --jobs $(or $(CURVE_JOBS),4) --out docs $(CURVE_ARGS)

# The long reliability rounds: 1,000 SIGKILLs while the game writes its stores, then the
# 10,000-flight run (scripts/soak-flights), each printing its figures.
soak: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS)
	SKY_KILLS=$(or $(KILLS),1000) ./build/test/skyrocket_tests --gtest_filter='KillRound.*'
	scripts/soak-flights ./build/test/skyrocket

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKY_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers build/fuzz $(or $(FUZZ_SECONDS),30)

clean:
	rm -rf build
