# Thin wrappers around CMake; every target installs what is missing first.
.PHONY: run test bench asan deps build clean

BUILD := build
CLI := $(BUILD)/bin/bt2magnet

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

# The desktop program is not built yet: show the command line on the sample torrents.
run: build
	@echo '$$ build/bin/bt2magnet --format named sample'
	@$(CLI) --format named sample

test: build
	@ctest --preset default -j2
	@$(MAKE) --no-print-directory asan

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan -j2

bench: build
	@$(BUILD)/bin/sha1_bench --benchmark_min_time=0.5
	@$(BUILD)/bin/decode_bench --benchmark_min_time=0.5

clean:
	rm -rf $(BUILD) build-asan
