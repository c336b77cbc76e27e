// make_corpus DIR N [SEED]: writes N realistic .torrent files into a nested tree below DIR.
// The same N and SEED always give the same bytes.

#include "bench_arguments.h"
#include "torrent_maker.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Left-pads with zeros up to width. For example, 7 with width 3 gives 007, and a number already
// wider stays whole.
std::string zeroPadded(std::size_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// Folders two to four levels deep: shared upper levels, a leaf of its own for every folder.
std::filesystem::path folderPath(std::mt19937_64& random, std::size_t folder) {
    // Sixteen consecutive folders share a Library name, four share a Batch and two share a Part.
    // Folder 37 at depth 4 gives Library 02, Batch 1 (37 / 4 = 9, and 9 % 4 = 1) and Part 1 (37 %
    // 2 = 1).
    std::filesystem::path path = "Library " + zeroPadded(folder / 16, 2);
    const auto depth = std::uniform_int_distribution<int>(2, 4)(random);
    if (depth >= 3) path /= "Batch " + std::to_string(folder / 4 % 4);
    if (depth == 4) path /= "Part " + std::to_string(folder % 2);
    return path / (zeroPadded(folder, 3) + ' ' + randomTitle(random, 2));
}

}  // namespace

constexpr const char* kUsage =
    "usage: make_corpus DIR N [SEED]\n"
    "Writes N realistic .torrent files into a nested tree below DIR; the same N and SEED always\n"
    "give the same bytes.\n";

int main(int argc, char** argv) {
    answerHelp(argc, argv, kUsage);
    std::size_t count = 0;
    std::uint64_t seed = 1;
    // SEED is parsed only when it is given. With three arguments it stays 1.
    const bool seedOk = argc != 4 || parseNumberArgument(argv[3], seed);
    if (argc < 3 || argc > 4 || !parseNumberArgument(argv[2], count) || !seedOk) {
        std::cerr << kUsage;
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Every depth, count and torrent is drawn from this one generator in a fixed order, which is
    // why the same N and SEED repeat the same bytes.
    std::mt19937_64 random(seed);
    std::uint64_t totalBytes = 0;
    std::size_t written = 0;
    std::size_t folders = 0;
    // An N of 0 writes nothing and creates no folder.
    while (written < count) {
        const std::filesystem::path folder = root / folderPath(random, folders++);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::cerr << "make_corpus: cannot create " << folder << ": " << error.message() << '\n';
            return 1;
        }
        // Each folder gets 50 to 200 torrents. The last folder is capped at the remainder, so
        // exactly N files are written.
        const auto inFolder =
            std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(50, 200)(random), count - written);
        for (std::size_t i = 0; i < inFolder; ++i, ++written) {
            const MadeTorrent torrent = makeTorrent(random, randomTorrentShape(random));
            // The running index, padded to five digits, keeps file names unique even when two
            // torrents share a name.
            const std::filesystem::path file = folder / (zeroPadded(written, 5) + ' ' + torrent.name + ".torrent");
            // Truncating overwrites a file left by an earlier run into the same DIR.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(torrent.bytes.data(), static_cast<std::streamsize>(torrent.bytes.size()));
            if (!out.flush()) {
                std::cerr << "make_corpus: cannot write " << file << '\n';
                return 1;
            }
            totalBytes += torrent.bytes.size();
        }
    }
    std::cout << "make_corpus: " << written << " torrents, " << totalBytes << " bytes, " << folders << " folders below "
              << root.string() << '\n';
    return 0;
}
