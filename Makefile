# Thin wrappers around CMake; every target installs what is missing first.
.PHONY: run test bench bench-scale asan clang tsan deps build clean fuzz package dist

BUILD := build
BENCH_BUILD := build-bench
CLI := $(BUILD)/bin/bt2magnet
GUI := $(BUILD)/bin/bt2magnet-gui
FUZZ_BUILD := build-fuzz
SECONDS ?= 60
# Warnings are errors in CI (which sets CI=true).
WERROR := $(if $(filter true 1,$(CI)),ON,OFF)
# ThreadSanitizer's runtime cannot map its shadow memory under the address randomisation of some
# newer kernels ("unexpected memory mapping"): its programs run with randomisation off.
NO_ASLR := setarch $(shell uname -m) -R
VERSION := $(shell sed -n 's/^project.bt2magnet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default -DBT2MAGNET_WERROR=$(WERROR) >/dev/null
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
	@$(MAKE) --no-print-directory package
	@scripts/check-packages .
	@$(MAKE) --no-print-directory asan
	@$(MAKE) --no-print-directory clang
	@$(MAKE) --no-print-directory tsan

# The two Debian packages, bt2magnet and bt2magnet-gui, made by CPack and copied here:
# install them with `apt install ./bt2magnet*.deb`.
package: build
	@rm -f $(BUILD)/packages/*.deb
	@cd $(BUILD) && cpack >/dev/null
	@cp $(BUILD)/packages/*.deb .
	@ls bt2magnet*.deb

asan: deps
	@cmake --preset asan -DBT2MAGNET_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan -j2

# Every test again, built with clang instead of gcc (its own tree, build-clang).
clang: deps
	@cmake --preset clang -DBT2MAGNET_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset clang
	@ctest --preset clang -j2

# The tests that run threads of their own, outside Qt, under ThreadSanitizer (build-tsan). Test
# discovery runs the programs while building, so the build runs without randomisation too.
tsan: deps
	@cmake --preset tsan -DBT2MAGNET_WERROR=$(WERROR) >/dev/null
	@$(NO_ASLR) cmake --build --preset tsan
	@$(NO_ASLR) ctest --preset tsan -j2

# One source tarball of the last commit, bt2magnet-$(VERSION).tar.gz, with the commit's time in
# .source-date-epoch: builds from the tarball, which has no git history, date their files by it.
dist:
	@epoch_dir=$$(mktemp -d) && trap 'rm -rf "$$epoch_dir"' EXIT && \
	git log -1 --format=%ct >"$$epoch_dir/.source-date-epoch" && \
	git archive --format=tar --prefix=bt2magnet-$(VERSION)/ --add-file="$$epoch_dir/.source-date-epoch" HEAD | \
	  gzip -9n >bt2magnet-$(VERSION).tar.gz
	@ls bt2magnet-$(VERSION).tar.gz

# The benchmarks have a build tree of their own; the corpus is generated once into
# $(BENCH_BUILD)/bench-corpus and reused while make_corpus is unchanged.
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@echo "== SHA-1: sixteen messages side by side (AVX-512) and one by one, a stream under the lane limit, CSHA1 against OpenSSL =="
	@$(BENCH_BUILD)/bin/sha1_bench --benchmark_min_time=0.5 --benchmark_filter='/(1024|65536|3145728)$$'
	@echo
	@echo "== Torrent reading: readTorrentFileInfo (file, decode, info hash), decodeAtom, and the decoder's index alone =="
	@$(BENCH_BUILD)/bin/decode_bench --benchmark_min_time=0.5
	@echo
	@echo "== 5,000 and 10,000 torrents: bt2magnet against the read-and-hash floor =="
	@$(BENCH_BUILD)/bin/corpus_bench --count 5000 --seed 1 --cache $(BENCH_BUILD)/bench-corpus
	@$(BENCH_BUILD)/bin/corpus_bench --count 10000 --seed 1 --cache $(BENCH_BUILD)/bench-corpus
	@echo
	@echo "== 10,000 torrents: the desktop window's batch conversion against the command line =="
	@$(BENCH_BUILD)/bin/gui_batch_bench $(BENCH_BUILD)/bench-corpus/n10000-s1
	@echo
	@echo "== bt2magnet --decrypt of a 256 MiB link file: wall time and peak memory =="
	@$(BENCH_BUILD)/bin/decrypt_bench
	@echo
	@echo "== The windows against their worst inputs: a scan-bomb banner, 64 MiB files to decrypt (offscreen) =="
	@$(BENCH_BUILD)/bin/window_bench
	@echo
	@echo "== Huge and hostile torrents: bt2magnet -j 1 (--full-links for the trackers) against libtorrent (files made once into $(BENCH_BUILD)/huge-torrents) =="
	@bench/huge_torrent_bench.py $(BENCH_BUILD)/bin/bt2magnet --cache $(BENCH_BUILD)/huge-torrents

# The 100,000-torrent run (about 9 GB of generated torrents, made once into $(BENCH_BUILD)/bench-corpus).
bench-scale: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@$(BENCH_BUILD)/bin/corpus_bench --count 100000 --seed 1 --runs 1 --cache $(BENCH_BUILD)/bench-corpus

# Each libFuzzer harness for SECONDS seconds on a working copy of its corpus (see fuzz/README.md).
fuzz: deps
	@cmake --preset fuzz -B $(FUZZ_BUILD) >/dev/null
	@cmake --build $(FUZZ_BUILD)
	@fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) build-asan build-clang build-tsan $(BENCH_BUILD) $(FUZZ_BUILD) bt2magnet*.deb bt2magnet-*.tar.gz
