#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which SHA-1 block function a CSHA1 runs. `automatic` takes the CPU's SHA extensions when the
// processor has them and the portable code otherwise; the other two force one path (tests, benchmarks).
// `hardware` on a processor without the SHA extensions (or on a non-x86 machine) runs the portable code.
enum class Sha1Engine { automatic, portable, hardware };

// True when this processor can run the `hardware` engine.
bool sha1HardwareAvailable();

// SHA-1 (FIPS 180-1). Every object holds all of its own state, so several digests may be
// computed at once on different threads.
class CSHA1 {
public:
    static constexpr std::size_t digestSize = 20;
    using Digest = std::array<std::uint8_t, digestSize>;

    explicit CSHA1(Sha1Engine engine = Sha1Engine::automatic);
    virtual ~CSHA1() = default;

    void reset();
    void update(const void* data, std::size_t length);
    // Pads the message, stores the digest and clears the working state.
    void final();

    // Form 0: 40 lower-case hex digits. Form 1: the 20 bytes as unsigned decimals separated by one
    // space. Any other form: "Error: Unknown report type!".
    std::string reportHash(int form) const;
    const Digest& digest() const { return digest_; }
    // The digest of one whole message, with the automatic engine.
    static Digest digestOf(std::string_view message);
    // A digest as 40 lower-case hex digits (form 0 of reportHash).
    static std::string hex(const Digest& digest);
    void getHash(std::uint8_t* out) const;

    // For callers that run the blocks of a message themselves (see sha1Stream): the five chaining
    // words of an empty message; the block function of the automatic engine; the last one or two
    // blocks of a message (its `restBytes` bytes after the whole blocks, the 0x80 byte, zeros and
    // the length in bits) written to `out`, giving how many; and the digest of the chaining words.
    static constexpr std::size_t blockSize = 64;
    static const std::array<std::uint32_t, 5> initialState;
    static void compress(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
    static std::size_t padLastBlocks(const std::uint8_t* rest, std::size_t restBytes, std::uint64_t bitCount,
                                     std::array<std::uint8_t, 2 * blockSize>& out);
    static Digest digestOfState(const std::array<std::uint32_t, 5>& state);

private:
    // Hashes `count` whole blocks read straight from `blocks` into the five chaining words.
    using BlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

    static void portableBlocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
    // The SHA-extension block function, or nullptr when this processor cannot run it.
    static BlockFunction hardwareBlocks();

    BlockFunction blocks_;
    std::array<std::uint32_t, 5> state_{};
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, blockSize> buffer_{};
    Digest digest_{};
};
