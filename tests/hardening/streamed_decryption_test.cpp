// --decrypt of link files of any size through the real bt2magnet: the text is written as it is
// decrypted, so a file far larger than the address space allowed comes out whole; a limit too
// small ends the run with "out of memory" and status 1, never with status 0 and less text; a read
// that fails after text was written keeps that text and says why. Not under AddressSanitizer,
// which cannot run with its address space capped.

#include "hardening/child_process.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>

namespace {

using namespace hardening_testing;
using testing_support::TempDir;

constexpr std::size_t kMiB = 1024 * 1024;
const std::string kPassword = "stream";

// RC4 as published, written here apart from the program's own cipher, to make the files with.
class Rc4 {
public:
    explicit Rc4(const std::string& key) {
        std::iota(s_.begin(), s_.end(), 0);
        for (unsigned n = 0, j = 0; n < 256; ++n) {
            j = (j + s_[n] + static_cast<unsigned char>(key[n % key.size()])) % 256;
            std::swap(s_[n], s_[j]);
        }
    }
    void apply(std::string& bytes) {
        for (char& byte : bytes) {
            i_ = (i_ + 1) % 256;
            j_ = (j_ + s_[i_]) % 256;
            std::swap(s_[i_], s_[j_]);
            byte = static_cast<char>(static_cast<unsigned char>(byte) ^ s_[(s_[i_] + s_[j_]) % 256]);
        }
    }

private:
    std::array<unsigned, 256> s_{};
    unsigned i_ = 0;
    unsigned j_ = 0;
};

// A line of an export with names: GB18030 with a two-byte and a four-byte code, 70 bytes, so that
// the program's 1 MiB pieces end inside characters. And the same line as UTF-8.
const std::string kLine = "[\xc3\xfb\x94\x39\xfc\x36]magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n";
const std::string kShownLine = "[名😀]magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567\r\n";

// Writes `lines` lines, a zero byte that ends the text and a line after it, encrypted, a MiB at a
// time. The size and the text it decrypts to are known without holding either.
std::string writeLinkFile(const TempDir& dir, std::size_t lines) {
    const std::string path = (dir.path() / "links.txt").string();
    std::ofstream file(path, std::ios::binary);
    Rc4 cipher(kPassword);
    std::string piece;
    for (std::size_t written = 0; written < lines;) {
        piece.clear();
        for (; written < lines && piece.size() < kMiB; ++written) piece += kLine;
        cipher.apply(piece);
        file << piece;
    }
    piece = std::string(1, '\0') + "not text any more\r\n";
    cipher.apply(piece);
    file << piece;
    return path;
}

// Whether `out` is the text of `lines` lines (`lines` copies of kShownLine), or with `part` the
// beginning of it; a mismatch is reported by where it starts.
testing::AssertionResult isShownText(const std::string& out, std::size_t lines, bool part = false) {
    const std::size_t size = lines * kShownLine.size();
    if (out.size() > size || (!part && out.size() < size))
        return testing::AssertionFailure() << out.size() << " bytes out of " << size;
    for (std::size_t at = 0; at < out.size(); at += kShownLine.size()) {
        if (out.compare(at, kShownLine.size(), kShownLine, 0, out.size() - at) != 0)
            return testing::AssertionFailure() << "line " << at / kShownLine.size() << " differs";
    }
    return testing::AssertionSuccess();
}

// Runs `bt2magnet --decrypt` on the link file under an address-space limit: the file by name, or
// piped into standard input.
ProgramRun decryptUnderLimit(const TempDir& dir, const std::string& linkFile, std::size_t limitBytes, bool fromPipe) {
    const std::string passwordFile = dir.write("password", kPassword + "\n").string();
    const std::string limit = "--as=" + std::to_string(limitBytes);
    const std::string command = fromPipe
                                    ? "cat \"$1\" | /usr/bin/prlimit \"$2\" \"$3\" --decrypt - --password-file \"$4\""
                                    : "/usr/bin/prlimit \"$2\" \"$3\" --decrypt \"$1\" --password-file \"$4\"";
    return runProgram({"/bin/sh", "-c", command, "sh", linkFile, limit, BT2MAGNET_CLI, passwordFile});
}

struct LargeCase {
    const char* name;
    std::size_t lines;  // of kLine, before the zero byte
    bool fromPipe;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class StreamedDecryption : public testing::TestWithParam<LargeCase> {};

// 300 MiB is more than the whole-file reading took (256 MiB), and more than the 200 MiB address
// space it runs in here; the zero byte ends the text some 300 pieces in.
TEST_P(StreamedDecryption, GivesTheWholeTextOfAFileLargerThanItsAddressSpace) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const LargeCase& c = GetParam();
    TempDir dir;
    const ProgramRun run = decryptUnderLimit(dir, writeLinkFile(dir, c.lines), 200 * kMiB, c.fromPipe);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(isShownText(run.out, c.lines));
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Decrypt, StreamedDecryption,
                         testing::Values(LargeCase{"File300MiB", 300 * kMiB / 70, false},
                                         LargeCase{"Pipe100MiB", 100 * kMiB / 70, true}),
                         [](const testing::TestParamInfo<LargeCase>& param) { return std::string(param.param.name); });

// From limits at which the program cannot even be loaded, through those at which it has no room
// to run, or starts but cannot have its pieces, to those it needs: each run gives the whole text,
// or says "out of memory" with status 1 (before anything, or after a part of the text). Never a
// crash; the whole text and the failure after a part must both happen somewhere in the range.
TEST(StreamedDecryptionUnderLimits, GivesTheWholeTextOrSaysOutOfMemory) {
#ifdef BT2MAGNET_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    constexpr std::size_t kLines = 50000;  // 3.3 MiB: a few pieces
    const std::string linkFile = writeLinkFile(dir, kLines);
    std::size_t whole = 0, outOfMemory = 0;
    for (std::size_t limit = 8 * kMiB; limit <= 24 * kMiB; limit += kMiB / 4) {
        SCOPED_TRACE("--as=" + std::to_string(limit));
        const ProgramRun run = decryptUnderLimit(dir, linkFile, limit, false);
        if (run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos) continue;
        if (run.status == 0) {
            ++whole;
            EXPECT_TRUE(isShownText(run.out, kLines));
            EXPECT_EQ(run.err, "");
        } else if (run.err == "bt2magnet: out of memory\n") {
            // Loaded, but without room to run at all: nothing is read.
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
        } else {
            ++outOfMemory;
            EXPECT_EQ(run.status, 1);
            EXPECT_LT(run.out.size(), kLines * kShownLine.size());
            EXPECT_TRUE(isShownText(run.out, kLines, true));
            EXPECT_EQ(run.err, "bt2magnet: " + linkFile + ": out of memory\n");
        }
    }
    EXPECT_GT(whole, 0u);
    EXPECT_GT(outOfMemory, 0u);
}

// Standard input reads a file mapped into this test's memory through /proc/self/mem: one page of
// the link file, then a page of the mapping past the file's end, where the read fails with EIO.
TEST(StreamedDecryptionReadError, KeepsTheTextWrittenAndSaysWhy) {
    TempDir dir;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::string plain;
    for (std::size_t n = 0; plain.size() < page; ++n) plain += "magnet:?xt=urn:btih:" + std::to_string(n) + "\r\n";
    plain.resize(page);
    std::string cipher = plain;
    Rc4(kPassword).apply(cipher);
    const std::string linkFile = dir.write("links.txt", cipher).string();
    const std::string passwordFile = dir.write("password", kPassword + "\n").string();

    const int file = ::open(linkFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    void* const mapped = ::mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, file, 0);
    ::close(file);
    ASSERT_NE(mapped, MAP_FAILED);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0) {
        ::munmap(mapped, 2 * page);
        GTEST_SKIP() << "/proc/self/mem cannot be read here";
    }
    ASSERT_EQ(::lseek(memory, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped)), SEEK_SET),
              static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped)));

    const ProgramRun run =
        runProgram({BT2MAGNET_CLI, "--decrypt", "-", "--password-file", passwordFile}, Privilege::asIs, memory);
    ::close(memory);
    ::munmap(mapped, 2 * page);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, plain);
    EXPECT_EQ(run.err, "bt2magnet: -: read error: Input/output error\n");
}

}  // namespace
