#pragma once

// What a test folder holds, to check that no temporary file was left behind.

#include <filesystem>
#include <set>
#include <string>

namespace testing_support {

inline std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace testing_support
