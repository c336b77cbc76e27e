// File, folder and torrent names with line breaks, tabs and bytes that are not UTF-8, found by a
// folder walk of the real bt2magnet: its tsv and json outputs keep one record to a line.

#include "hardening/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hardening_testing;
using testing_support::TempDir;
using testing_support::torrentBytes;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Undoes the tsv escapes: \t \n \r \\ and \xHH.
std::string tsvField(const std::string& escaped) {
    std::string text;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\' || i + 1 == escaped.size()) {
            text += escaped[i];
            continue;
        }
        switch (escaped[++i]) {
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 'x':
            text += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default:
            text += escaped[i];
        }
    }
    return text;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    return fields;
}

// Three torrents in walk order: a file name that is not UTF-8, one with a line break and a tab
// (its torrent's name too), and one below a folder whose name holds a line break.
struct OddTree {
    OddTree() {
        for (const auto& [file, name] : paths) dir.write(file, torrentBytes(name));
    }
    std::string path(std::size_t i) const { return (dir.path() / paths[i].first).string(); }

    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"bad\xff\xfe.torrent", "\xff\xfe name"},
        {"new\nline\t.torrent", "a\tb\nc\\d\x01"},
        {"sub\nfolder/x.torrent", "x"},
    };
};

TEST(OddNames, TsvKeepsOneRecordToALineAndEscapesThePathExactly) {
    OddTree tree;
    const ProgramRun run = runProgram({BT2MAGNET_CLI, "--format", "tsv", tree.dir.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto records = lines(run.out);
    ASSERT_EQ(records.size(), 3u) << run.out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto fields = split(records[i], '\t');
        ASSERT_EQ(fields.size(), 3u) << records[i];
        EXPECT_EQ(tsvField(fields[0]), tree.path(i));
        EXPECT_EQ(fields[2].rfind("magnet:?xt=urn:btih:", 0), 0u) << records[i];
    }
    EXPECT_EQ(tsvField(split(records[1], '\t')[1]), tree.paths[1].second);
}

TEST(OddNames, JsonKeepsOneValidObjectToALine) {
    constexpr const char* kPython = "/usr/bin/python3";
    if (::access(kPython, X_OK) != 0) GTEST_SKIP() << "no " << kPython << " to parse the JSON with";
    OddTree tree;
    const ProgramRun run = runProgram({BT2MAGNET_CLI, "--format", "json", tree.dir.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Strict UTF-8, then each line parsed on its own; prints the number of records.
    const char* check =
        "import json, sys\n"
        "text = sys.argv[1].encode('utf-8', 'surrogateescape').decode('utf-8')\n"
        "records = [json.loads(line) for line in text.split('\\n')[:-1]]\n"
        "keys = {'path', 'name', 'info_hash', 'magnet', 'total_length', 'file_count', 'piece_length', 'private', "
        "'trackers'}\n"
        "extra = [{'path_bytes', 'name_bytes'}, set(), set()]  # only the first holds names that are not UTF-8\n"
        "assert all(set(r) == keys | e and r['magnet'].startswith('magnet:?xt=urn:btih:') for r, e in zip(records, "
        "extra))\n"
        "print(len(records))\n";
    const ProgramRun parsed = runProgram({kPython, "-c", check, run.out});
    EXPECT_EQ(parsed.status, 0) << parsed.err << run.out;
    EXPECT_EQ(parsed.out, "3\n");
}

}  // namespace
