# Thin wrapper over CMake. `make run` and `make test` set up a fresh Debian machine on the way.
JOBS       ?= $(shell nproc)
SKY_WERROR ?= OFF
CMAKE_FLAGS = -DSKY_WERROR=$(SKY_WERROR)

.PHONY: run test sanitize bench fuzz soak deps build clean

deps:
	@scripts/install-deps

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target skyrocket

run: build
	./build/release/skyrocket $(ARGS)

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

# The long reliability rounds: 1,000 SIGKILLs while the game writes its stores, then the
# 10,000-flight run (scripts/soak-flights), each printing its figures.
soak: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS)
	SKY_KILLS=$(or $(KILLS),1000) ./build/test/skyrocket_tests --gtest_filter='KillRound.*'
	@if [ -x scripts/soak-flights ]; then scripts/soak-flights ./build/test/skyrocket; \
	else echo "soak: scripts/soak-flights is not there yet; the flight run is skipped"; fi

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKY_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers build/fuzz $(or $(FUZZ_SECONDS),30)

clean:
	rm -rf build
