// Throughput of reading a torrent (file read, decode, info hash), of decoding into CAtom values,
// and of the decoder's index alone.

#include "torrent_maker.h"

#include "torrent/bencode.h"
#include "torrent/bencode_document.h"
#include "torrent/torrent_file_info.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace {

struct Sample {
    std::string path;
    std::string bytes;
};

// Torrents of about the asked size, written once into a temporary folder that goes at exit.
class Samples {
public:
    Samples() {
        std::string pattern = (std::filesystem::temp_directory_path() / "decode_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~Samples() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    // Null when the sample could not be written.
    const Sample* get(std::size_t kilobytes, std::size_t fileCount) {
        const auto key = std::make_pair(kilobytes, fileCount);
        if (const auto found = samples_.find(key); found != samples_.end()) return &found->second;
        if (folder_.empty()) return nullptr;
        Sample sample;
        sample.bytes = torrentOfSize(kilobytes * 1000, fileCount);
        sample.path = (folder_ / (std::to_string(kilobytes) + "k-" + std::to_string(fileCount) + ".torrent")).string();
        std::ofstream out(sample.path, std::ios::binary);
        out.write(sample.bytes.data(), static_cast<std::streamsize>(sample.bytes.size()));
        if (!out.flush()) return nullptr;
        return &samples_.emplace(key, std::move(sample)).first->second;
    }

private:
    // The "pieces" string takes what the rest of the metainfo leaves of `size`.
    static std::string torrentOfSize(std::size_t size, std::size_t fileCount) {
        constexpr std::uint64_t kSeed = 20240601;
        std::mt19937_64 probe(kSeed);
        const std::size_t overhead = makeTorrent(probe, {0, fileCount}).bytes.size();
        const std::size_t pieces = size > overhead + 20 ? size - overhead : 20;
        std::mt19937_64 random(kSeed);
        return makeTorrent(random, {pieces - pieces % 20, fileCount}).bytes;
    }

    std::filesystem::path folder_;
    std::map<std::pair<std::size_t, std::size_t>, Sample> samples_;
};

const Sample* sampleFor(benchmark::State& state) {
    static Samples samples;
    const Sample* sample =
        samples.get(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    if (!sample) {
        state.SkipWithError("cannot write the sample torrent");
        return nullptr;
    }
    state.SetLabel(std::to_string(sample->bytes.size()) + " bytes");
    return sample;
}

void readTorrent(benchmark::State& state) {
    const Sample* sample = sampleFor(state);
    if (!sample) return;
    if (readTorrentFileInfo(sample->path)->infoHash.empty()) {
        state.SkipWithError("the sample does not read as a torrent");
        return;
    }
    for (auto _ : state) {
        auto info = readTorrentFileInfo(sample->path);
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->bytes.size()));
}

void decodeOnly(benchmark::State& state) {
    const Sample* sample = sampleFor(state);
    if (!sample) return;
    for (auto _ : state) {
        auto value = decodeAtom(sample->bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->bytes.size()));
}

// The index alone, without building CAtom values: what reading a torrent decodes.
void indexOnly(benchmark::State& state) {
    const Sample* sample = sampleFor(state);
    if (!sample) return;
    for (auto _ : state) {
        BencodeDocument document(sample->bytes, "info");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->bytes.size()));
}

// Sizes in units of 1000 bytes; a multi-file torrent lists more files the larger it is.
void sizes(benchmark::internal::Benchmark* benchmark) {
    constexpr std::pair<int, int> kShapes[] = {{10, 0}, {10, 8}, {100, 0}, {100, 40}, {1000, 0}, {1000, 150}};
    benchmark->ArgNames({"kB", "files"});
    for (const auto& [kilobytes, files] : kShapes) benchmark->Args({kilobytes, files});
}

}  // namespace

BENCHMARK(readTorrent)->Apply(sizes);
BENCHMARK(decodeOnly)->Apply(sizes);
BENCHMARK(indexOnly)->Apply(sizes);
