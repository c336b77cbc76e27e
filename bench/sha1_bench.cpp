/*
 * Measures SHA-1 throughput with Google Benchmark: CSHA1 with the automatic and the portable
 * engine and OpenSSL's EVP digest each hash one message, sha1Many hashes sixteen messages side by
 * side or one by one, and sha1Stream is fed eight messages under a 4 MiB lane limit. Each
 * benchmark builds its input once with input(), outside the timed loop, and reports bytes
 * processed so the figures read as throughput.
 */
#include "torrent/sha1.h"
#include "torrent/sha1_many.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> input(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is (i * 131 + 7) mod 256, for example 7, 138 and 13 for i = 0, 1 and 2. Because
        // 131 is odd, the pattern repeats only every 256 bytes, and every run hashes the same
        // bytes.
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return bytes;
}

void csha1(benchmark::State& state, Sha1Engine engine) {
    const auto data = input(static_cast<std::size_t>(state.range(0)));
    CSHA1 sha(engine);
    for (auto _ : state) {
        // Reset, update and final run in that order on every pass, so each timed pass covers one
        // whole message from a fresh state to its digest.
        sha.reset();
        sha.update(data.data(), data.size());
        sha.final();
        benchmark::DoNotOptimize(sha.digest());
    }
    // Iterations times message size: for example, 1,000 passes over 64 KiB count 65,536,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void csha1Automatic(benchmark::State& state) { csha1(state, Sha1Engine::automatic); }

void csha1Portable(benchmark::State& state) { csha1(state, Sha1Engine::portable); }

// OpenSSL picks its own block function from OPENSSL_ia32cap, so run this once with and once without SHA.
void openssl(benchmark::State& state) {
    const auto data = input(static_cast<std::size_t>(state.range(0)));
    // The context and the fetched digest are made once, outside the loop, so their cost is not
    // timed; the unique_ptr deleters free both when the function returns.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA1", nullptr), &EVP_MD_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    for (auto _ : state) {
        // Initialising the same context again on each pass starts a new digest without allocating
        // a new context.
        EVP_DigestInit_ex(context.get(), md.get(), nullptr);
        EVP_DigestUpdate(context.get(), data.data(), data.size());
        EVP_DigestFinal_ex(context.get(), digest, &digestLength);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Sixteen messages of the given size at once, as the info hashes of a run of torrent files.
void many(benchmark::State& state, Sha1Batching batching) {
    constexpr std::size_t kMessages = 16;
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = input(size * kMessages);
    std::vector<std::string_view> messages;
    for (std::size_t i = 0; i < kMessages; ++i)
        messages.emplace_back(reinterpret_cast<const char*>(data.data()) + i * size, size);
    std::vector<CSHA1::Digest> digests(kMessages);
    for (auto _ : state) {
        sha1Many(messages, digests, batching);
        benchmark::DoNotOptimize(digests.data());
    }
    // All sixteen messages are counted, so the figure compares with the single-message benchmarks
    // byte for byte.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessages) * state.range(0));
}

void manySideBySide(benchmark::State& state) { many(state, Sha1Batching::sideBySide); }

// Messages of the given size streamed under the command line's 4 MiB lane limit: big ones fill
// too few lanes and must go one by one at the single-message speed, not at a sixteenth of the width.
void streamUnderLaneLimit(benchmark::State& state) {
    constexpr std::size_t kMessages = 8;
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = input(size * kMessages);
    for (auto _ : state) {
        std::size_t handedOut = 0;
        // Set anew on each pass, so DoNotOptimize sees this pass's result.
        CSHA1::Digest last{};
        sha1Stream(
            [&]() -> std::optional<Sha1Message> {
                // Returning nullopt after eight messages ends the stream. The id runs from 0 to 7
                // and also picks the message's offset in data.
                if (handedOut == kMessages) return std::nullopt;
                const std::size_t id = handedOut++;
                return Sha1Message{id, {reinterpret_cast<const char*>(data.data()) + id * size, size}};
            },
            [&](std::size_t, const CSHA1::Digest& digest) { last = digest; }, std::size_t{4} << 20);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessages) * state.range(0));
}

void manyOneByOne(benchmark::State& state) { many(state, Sha1Batching::oneByOne); }

}  // namespace

// 1 << 10 is 1,024 bytes and 64 << 10 is 65,536. The stream benchmark also runs with 3 << 20,
// which is 3,145,728 bytes per message.
BENCHMARK(manySideBySide)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(manyOneByOne)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(streamUnderLaneLimit)->Arg(64 << 10)->Arg(3 << 20);
BENCHMARK(csha1Automatic)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(csha1Portable)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(openssl)->Arg(1 << 10)->Arg(64 << 10);
