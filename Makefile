# Thin wrappers around CMake; every target installs what is missing first.
.PHONY: run test bench asan deps build clean fuzz

BUILD := build
CLI := $(BUILD)/bin/bt2magnet
GUI := $(BUILD)/bin/bt2magnet-gui
FUZZ_BUILD := build-fuzz
SECONDS ?= 60

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

# The desktop program; without a display, how to get one, then the command line on sample/.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(GUI); fi; \
	echo 'No display: $$DISPLAY and $$WAYLAND_DISPLAY are empty, so the desktop program cannot open its window.'; \
	echo '  On a virtual display:  xvfb-run -a $(GUI)'; \
	echo '  A picture of it:       scripts/screenshot shot.png batch'; \
	echo 'The command line converts the same way; here it is on the sample torrents:'; \
	echo '$$ $(CLI) --format named sample'; \
	$(CLI) --format named sample

test: build
	@ctest --preset default -j2
	@$(MAKE) --no-print-directory asan

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan -j2

# The corpus is generated once into $(BUILD)/bench-corpus and reused while make_corpus is unchanged.
bench: build
	@echo "== SHA-1: CSHA1 against OpenSSL, 1 KiB and 64 KiB =="
	@$(BUILD)/bin/sha1_bench --benchmark_min_time=0.5 --benchmark_filter='/(1024|65536)$$'
	@echo
	@echo "== Torrent reading: readTorrentFileInfo (file, decode, info hash) and decodeAtom alone =="
	@$(BUILD)/bin/decode_bench --benchmark_min_time=0.5
	@echo
	@echo "== 10,000 torrents: bt2magnet against the read-and-hash floor =="
	@$(BUILD)/bin/corpus_bench --count 10000 --seed 1 --cache $(BUILD)/bench-corpus
	@echo
	@echo "== 10,000 torrents: the desktop window's batch conversion against the command line =="
	@$(BUILD)/bin/gui_batch_bench $(BUILD)/bench-corpus/n10000-s1

# Each libFuzzer harness for SECONDS seconds on a working copy of its corpus (see fuzz/README.md).
fuzz:
	@scripts/install-deps fuzz
	@cmake --preset fuzz -B $(FUZZ_BUILD) >/dev/null
	@cmake --build $(FUZZ_BUILD)
	@fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)
