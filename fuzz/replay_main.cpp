// Runs a fuzz harness over saved inputs without libFuzzer: every file named on the command line,
// and every file below every folder named there (names starting with '.' skipped, so a
// .gitkeep keeps an empty folder). Lets the normal test suite replay corpora and past crashes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool hidden(const fs::path& path) { return path.filename().string().starts_with('.'); }

// The inputs below `root` in name order, or none with `ok` false when it cannot be listed.
std::vector<fs::path> inputsBelow(const fs::path& root, bool& ok) {
    std::error_code error;
    if (fs::is_regular_file(root, error)) return {root};
    std::vector<fs::path> inputs;
    fs::recursive_directory_iterator walk(root, error);
    if (error) {
        ok = false;
        return inputs;
    }
    for (const fs::directory_entry& entry : walk) {
        if (!hidden(entry.path()) && entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE_OR_FOLDER...\n";
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        bool ok = true;
        for (const fs::path& input : inputsBelow(argv[i], ok)) {
            std::ifstream file(input, std::ios::binary);
            if (!file) {
                std::cerr << "cannot read " << input << '\n';
                return 1;
            }
            const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            // Named first, so that a crash report says which input caused it.
            std::cout << "Running: " << input.string() << std::endl;
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
        if (!ok) {
            std::cerr << "cannot list " << argv[i] << '\n';
            return 1;
        }
    }
    std::cout << "replayed " << replayed << " inputs\n";
    return 0;
}
