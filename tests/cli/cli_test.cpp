#include "cli/cli.h"

#include "cli/descriptor_output.h"
#include "cli/record_format.h"
#include "linkfile/rc4.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

using namespace std::string_literals;
using testing_support::fixture;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun run(std::vector<std::string> args, bool errIsTerminal = false, ProgressTiming progressTiming = {}) {
    args.insert(args.begin(), "bt2magnet");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = runCli(static_cast<int>(args.size()), argv.data(), out, err, CliTerminals{false, errIsTerminal},
                              progressTiming);
    return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string link(const std::string& hash) { return "magnet:?xt=urn:btih:" + hash; }

const std::string kSingle = "9c71599f289f1eba4ad2996bb9e783b5f80e5c8d";   // mktorrent_single
const std::string kChinese = "4f42decc67a2a9cbfcbfd464e6b0df5b64343d9a";  // mktorrent_chinese
const std::string kGbk = "eb8c87c8dfe5639fb8d36a9083db8ef9450db82c";      // handmade_gbk_name

// A minimal torrent whose name is `name`.
std::string torrentNamed(const std::string& name) {
    return "d4:infod6:lengthi1e4:name" + std::to_string(name.size()) + ":" + name +
           "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "ee";
}

TEST(Cli, PrintsOneLinkPerTorrentInArgumentOrder) {
    const auto result = run({fixture("mktorrent_chinese.torrent"), fixture("mktorrent_single.torrent")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, link(kChinese) + "\n" + link(kSingle) + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(Cli, FormatsShowNamesInUtf8) {
    const std::string chinese = fixture("mktorrent_chinese.torrent");
    const std::string gbk = fixture("handmade_gbk_name.torrent");
    EXPECT_EQ(run({"--format", "named", chinese}).out, "[测试种子 中文名]" + link(kChinese) + "\n");
    EXPECT_EQ(run({"--format=tsv", chinese, gbk}).out, chinese + "\t测试种子 中文名\t" + link(kChinese) + "\n" + gbk +
                                                           "\t测试种子 中文名\t" + link(kGbk) + "\n");
    EXPECT_EQ(run({"--format", "json", chinese}).out,
              "{\"path\":\"" + chinese + "\",\"name\":\"测试种子 中文名\",\"info_hash\":\"" + kChinese +
                  "\",\"magnet\":\"" + link(kChinese) +
                  "\",\"total_length\":60000,\"file_count\":3,\"piece_length\":32768,\"private\":false,"
                  "\"trackers\":[\"http://tracker.example.com:8080/announce\"],\"created_by\":\"mktorrent 1.1\"}\n");
}

TEST(Cli, ControlCharactersAndBadBytesKeepOneRecordPerLine) {
    TempDir dir;
    const auto file = dir.write("new\nline\t.torrent", torrentNamed("a\tb\nc\\d\x01")).string();
    const auto tsv = run({"--format", "tsv", file});
    ASSERT_EQ(lines(tsv.out).size(), 1u);
    EXPECT_EQ(lines(tsv.out)[0].rfind(dir.path().string() + "/new\\nline\\t.torrent\t", 0), 0u);
    EXPECT_NE(tsv.out.find("\ta\\tb\\nc\\\\d\\x01\t"), std::string::npos);

    const auto bad = dir.write("bad\xff.torrent", torrentNamed("\xff\xfe")).string();
    const auto json = run({"--format", "json", file, bad});
    const auto records = lines(json.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].find("\"name\":\"a\\tb\\nc\\\\d\\u0001\""), std::string::npos);
    EXPECT_NE(records[1].find("bad\xef\xbf\xbd.torrent"), std::string::npos);  // U+FFFD
    EXPECT_EQ(records[1].find('\xff'), std::string::npos);
    // The exact bytes beside them, base64; only where the text is not UTF-8.
    EXPECT_NE(records[1].find("\"path_bytes\":\"" + base64(bad) + "\""), std::string::npos);
    EXPECT_NE(records[1].find("\"name_bytes\":\"//4=\""), std::string::npos);
    EXPECT_EQ(records[0].find("_bytes"), std::string::npos);
}

TEST(Base64, PadsAsRfc4648SectionFourSays) {
    // The test vectors of RFC 4648 section 10, and bytes that use the last two letters.
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xfb\xff\xbf", "+/+/"},
                                                         {std::string("\0\0", 2), "AAA="}};
    for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64(bytes), encoded) << encoded;
}

TEST(Cli, UnreadableInputsAreNamedOnStderrAndGiveStatusOne) {
    TempDir dir;
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {fixture("bad_empty.torrent"), "empty file"},
        {fixture("bad_plain_text.torrent"), "not bencoded"},
        {fixture("bad_top_list.torrent"), "not a dictionary"},
        {fixture("bad_truncated_before_final_e.torrent"), "truncated"},
        {fixture("no_info.torrent"), "no info dictionary"},
        {fixture("info_is_list.torrent"), "no info dictionary"},
        {(dir.path() / "missing.torrent").string(), "cannot open: No such file or directory"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        const auto result = run({fixture("mktorrent_single.torrent"), c.path});
        EXPECT_EQ(result.status, 1) << c.path;
        EXPECT_EQ(result.out, link(kSingle) + "\n") << c.path;
        EXPECT_EQ(result.err,
                  "bt2magnet: " + c.path + ": " + c.reason + "\nbt2magnet: 1 of 2 inputs could not be converted\n");
    }
    const auto sparse = dir.path() / "x.torrent";
    std::ofstream(sparse) << 'd';
    ASSERT_EQ(truncate(sparse.c_str(), 4LL << 30), 0);
    EXPECT_EQ(run({sparse}).err, "bt2magnet: " + sparse.string() +
                                     ": too large (over 64 MiB)\nbt2magnet: 1 of 1 input could not be converted\n");
}

const std::string kHybridV1 = "eadcd2cb41568c7d2563790f794041553671d0fb";  // libtorrent's hashes of the fixtures
const std::string kHybridV2 = "0ddb497f062bc25bd0cc90a761c43719f9d54227c584d435c50f8dde5d0d7af9";
const std::string kV2Only = "5d3c7bd775b6b1e2a14ef21ef2f7624ed095a66dfa6513b8fb5e6d2136f8ed71";

TEST(Cli, BitTorrentV2OnlyGetsTheBtmhLinkAndHybridsKeepBtih) {
    const std::string v2 = fixture("libtorrent_v2only.torrent");
    const std::string hybrid = fixture("libtorrent_hybrid.torrent");
    auto result = run({v2, hybrid});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "magnet:?xt=urn:btmh:1220" + kV2Only + "\n" + link(kHybridV1) + "\n");
    // v2-only: no v1 hash; length and count from the file tree (three files of 24000 bytes, no padding).
    const std::string metainfo =
        ",\"piece_length\":16384,\"private\":false,\"trackers\":[\"udp://tracker.example.org:1337/announce\","
        "\"https://backup.example.net/announce\"],\"created_by\":\"libtorrent 2.0.8.0\","
        "\"comment\":\"made with libtorrent for bt2magnet tests\"}";
    result = run({"--format", "json", v2, hybrid});
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     "{\"path\":\"" + v2 + "\",\"name\":\"libtorrent pack\",\"info_hash_v2\":\"" +
                                         kV2Only + "\",\"magnet\":\"magnet:?xt=urn:btmh:1220" + kV2Only +
                                         "\",\"total_length\":72000,\"file_count\":3" + metainfo,
                                     "{\"path\":\"" + hybrid + "\",\"name\":\"libtorrent pack\",\"info_hash\":\"" +
                                         kHybridV1 + "\",\"info_hash_v2\":\"" + kHybridV2 + "\",\"magnet\":\"" +
                                         link(kHybridV1) + "\",\"total_length\":98304,\"file_count\":6" + metainfo}));
}

// A json record shows the rest of the metainfo after the file count: piece length, private flag,
// the trackers as full links take them (tiers flattened, each once), the creation date in UTC,
// the creator and the comment (their exact bytes beside them when they are not UTF-8).
TEST(Cli, JsonShowsTheMetainfo) {
    const std::string info =
        "4:infod6:lengthi1e4:name1:n12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "e";
    const std::string privateInfo =
        "4:infod6:lengthi1e4:name1:n12:piece lengthi32768e6:pieces20:" + std::string(20, 'p') + "7:privatei1ee";
    const std::string plain = ",\"piece_length\":16384,\"private\":false,\"trackers\":[]";
    const struct {
        const char* what;
        std::string metainfo;  // the top-level dictionary's other entries
        std::string shown;     // the record from the piece length on, without its closing brace
    } cases[] = {
        {"nothing else", "", plain},
        {"private", "", ",\"piece_length\":32768,\"private\":true,\"trackers\":[]"},
        {"announce alone", "8:announce12:http://a/ann",
         ",\"piece_length\":16384,\"private\":false,\"trackers\":[\"http://a/ann\"]"},
        {"tiers flattened, each once, announce left aside",
         "8:announce8:http://d13:announce-listll8:http://a8:http://bel8:http://b8:http://cel8:http://aee",
         ",\"piece_length\":16384,\"private\":false,\"trackers\":[\"http://a\",\"http://b\",\"http://c\"]"},
        {"a tracker that is not UTF-8", "8:announce10:http://t/\xff",
         ",\"piece_length\":16384,\"private\":false,\"trackers\":[\"http://t/%FF\"]"},
        {"creation date", "13:creation datei1600000000e", plain + ",\"creation_date\":\"2020-09-13T12:26:40Z\""},
        {"the epoch", "13:creation datei0e", plain + ",\"creation_date\":\"1970-01-01T00:00:00Z\""},
        {"before it", "13:creation datei-1e", plain + ",\"creation_date\":\"1969-12-31T23:59:59Z\""},
        {"the last second of 9999", "13:creation datei253402300799e",
         plain + ",\"creation_date\":\"9999-12-31T23:59:59Z\""},
        {"after it", "13:creation datei253402300800e", plain + ",\"creation_date_raw\":253402300800"},
        {"the first second of year 0", "13:creation datei-62167219200e",
         plain + ",\"creation_date\":\"0000-01-01T00:00:00Z\""},
        {"before it", "13:creation datei-62167219201e", plain + ",\"creation_date_raw\":-62167219201"},
        {"the largest integer", "13:creation datei9223372036854775807e",
         plain + ",\"creation_date_raw\":9223372036854775807"},
        {"a date that is not an integer", "13:creation date10:1600000000", plain},
        {"creator and comment", "7:comment6:a\nb\x01\"\\10:created by3:me!",
         plain + ",\"created_by\":\"me!\",\"comment\":\"a\\nb\\u0001\\\"\\\\\""},
        {"empty ones", "7:comment0:10:created by0:", plain + ",\"created_by\":\"\",\"comment\":\"\""},
        {"a creator in GB18030", "10:created by4:\xb2\xe2\xca\xd4",
         plain + ",\"created_by\":\"测试\",\"created_by_bytes\":\"suLK1A==\""},
        {"a comment that is not text", "7:commenti5e", plain},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file =
            dir.write("t.torrent", "d" + c.metainfo + (c.what == std::string("private") ? privateInfo : info) + "e")
                .string();
        const auto result = run({"--format", "json", file});
        EXPECT_EQ(result.status, 0) << c.what << result.err;
        const std::size_t from = result.out.find(",\"piece_length\"");
        ASSERT_NE(from, std::string::npos) << c.what << result.out;
        EXPECT_EQ(result.out.substr(from), c.shown + "}\n") << c.what;
        // The other formats show none of it.
        EXPECT_EQ(run({"--format", "tsv", file}).out.find("piece"), std::string::npos) << c.what;
    }
}

TEST(Cli, FullLinksInEveryFormatAndInTheExport) {
    TempDir dir;
    const std::string chinese = fixture("mktorrent_chinese.torrent");
    const std::string full = link(kChinese) +
                             "&dn=%E6%B5%8B%E8%AF%95%E7%A7%8D%E5%AD%90%20%E4%B8%AD%E6%96%87%E5%90%8D&xl=60000"
                             "&tr=http%3A%2F%2Ftracker.example.com%3A8080%2Fannounce";
    EXPECT_EQ(run({"--full-links", chinese}).out, full + "\n");
    EXPECT_EQ(run({"--full-links", "--format", "named", chinese}).out, "[测试种子 中文名]" + full + "\n");
    EXPECT_EQ(run({"--full-links", "--format", "tsv", chinese}).out, chinese + "\t测试种子 中文名\t" + full + "\n");
    EXPECT_NE(run({"--full-links", "--format", "json", chinese}).out.find("\"magnet\":\"" + full + "\""),
              std::string::npos);
    const auto target = (dir.path() / "links.txt").string();
    EXPECT_EQ(run({"--full-links", "--export", target, chinese}).status, 0);
    EXPECT_EQ(readFile(target), full + "\r\n");
    // Without the option, the links stay as they were.
    EXPECT_EQ(run({chinese}).out, link(kChinese) + "\n");
    EXPECT_EQ(run({"--full-links=yes", chinese}).status, 2);
}

TEST(Cli, NamedExportKeepsOneLinePerRowWhateverTheNames) {
    TempDir dir;
    const std::string forged = "magnet:?xt=urn:btih:" + std::string(40, 'f');
    const auto evil = dir.write("evil.torrent", torrentNamed("x\r\n" + forged)).string();
    const auto lead = dir.write("lead.torrent", torrentNamed("caf\xe9")).string();
    const auto target = (dir.path() / "links.txt").string();
    const auto result = run({"--export", target, "--names", evil, lead});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string text = readFile(target);
    const auto evilLink = run({evil}).out;
    const auto leadLink = run({lead}).out;
    EXPECT_EQ(text, "[x  " + forged + "]" + evilLink.substr(0, evilLink.size() - 1) + "\r\n[caf?]" +
                        leadLink.substr(0, leadLink.size() - 1) + "\r\n");
}

TEST(Cli, FoldersAreWalkedInNameOrderWithTheirSubFolders) {
    TempDir dir;
    dir.write("B.TORRENT", torrentNamed("b"));
    dir.write("a.torrent", torrentNamed("a"));
    dir.write("notes.txt", "x");
    dir.write("sub/c.torrent", torrentNamed("c"));
    dir.write(".hidden/d.torrent", torrentNamed("d"));
    dir.write(".e.torrent", torrentNamed("e"));
    const auto result = run({"--format", "named", dir.path()});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> names;
    for (const auto& line : lines(result.out)) names.push_back(line.substr(0, line.find(']') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"[e]", "[a]", "[b]", "[c]"}));
}

TEST(Cli, BothCoresGiveTheSameOutputInTheSameOrder) {
    TempDir dir;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "t" + std::to_string(i);
        dir.write("f" + std::to_string(i % 7) + "/" + name + ".torrent", i % 50 == 0 ? "junk" : torrentNamed(name));
    }
    const auto one = run({"-j", "1", "--format", "tsv", dir.path()});
    const auto two = run({"--jobs=2", "--format", "tsv", dir.path()});
    EXPECT_EQ(lines(one.out).size(), 294u);
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(one.err, two.err);
    EXPECT_EQ(two.status, 1);
}

TEST(Cli, ExportWritesTheLinkFileAndDecryptReadsItBack) {
    TempDir dir;
    const std::string chinese = fixture("mktorrent_chinese.torrent");
    const std::string single = fixture("mktorrent_single.torrent");
    const auto target = (dir.path() / "links.txt").string();

    auto result = run({"--export", target, chinese, single});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(target), link(kChinese) + "\r\n" + link(kSingle) + "\r\n");

    // Names are written as GB18030 bytes.
    const std::string namedPlain = "[\xb2\xe2\xca\xd4\xd6\xd6\xd7\xd3 \xd6\xd0\xce\xc4\xc3\xfb]" + link(kChinese) +
                                   "\r\n[single_file.bin]" + link(kSingle) + "\r\n";
    result = run({"--export", target, "--names", chinese, single});
    EXPECT_EQ(readFile(target), namedPlain);

    // The password is the first line of its file, without the line break, as GB18030 bytes.
    const auto passwordFile = dir.write("pass", "密码 1\r\nignored\n").string();
    result = run({"--export", target, "--names", "--password-file", passwordFile, chinese, single});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string encrypted = readFile(target);
    EXPECT_EQ(encrypted.size(), namedPlain.size());
    EXPECT_EQ(rc4Transform(encrypted, "\xc3\xdc\xc2\xeb 1"), namedPlain);

    result = run({"--decrypt", target, "--password-file", passwordFile});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[测试种子 中文名]" + link(kChinese) + "\r\n[single_file.bin]" + link(kSingle) + "\r\n");

    ASSERT_EQ(setenv("BT2MAGNET_TEST_PASSWORD", "wrong", 1), 0);
    result = run({"--decrypt", target, "--password-env", "BT2MAGNET_TEST_PASSWORD"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("magnet:"), std::string::npos);
}

TEST(Cli, AFailedExportSaysSoAndKeepsTheOldFile) {
    TempDir dir;
    const auto blocker = dir.write("file", "not a folder").string();
    auto result = run({"--export", blocker + "/links.txt", fixture("mktorrent_single.torrent")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "bt2magnet: cannot save " + blocker + "/links.txt: Not a directory\n");

    const auto emptyPassword = dir.write("empty", "\n").string();
    const auto target = dir.write("old.txt", "old bytes").string();
    result = run({"--export", target, "--password-file", emptyPassword, fixture("mktorrent_single.torrent")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "bt2magnet: the password is empty\n");
    EXPECT_EQ(readFile(target), "old bytes");
}

TEST(Cli, UsageErrorsGiveStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "x"},
        {"--format", "xml", "x"},
        {"--format"},
        {"--names", "x"},
        {"--password-env", "V", "x"},
        {"--password", "secret", "x"},
        {"--decrypt", "f"},
        {"--decrypt", "f", "--password-env", "V", "extra"},
        {"-j", "0", "x"},
        {"--help=yes"},
        {"-j"},
        {"-j4x", "x"},
        {"--jobs=", "x"},
        {"--decrypt", "-", "--password-file", "-"},
        {"-", "x", "-"},
    };
    for (const auto& args : cases) {
        const auto result = run(args);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("bt2magnet: "), std::string::npos);
    }
}

TEST(Cli, HelpShowsEveryOptionWithExamples) {
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--format", "links", "named", "tsv", "json", "--full-links", "--export", "--names",
                               "--password-file", "--password-env", "--decrypt", "--jobs", "--unique", "--quiet", "-q,",
                               "--help", "-V,", "--version", "Examples:"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("bt2magnet ", 0), 0u);
}

// Cases through the real executable, each a bash script run in a folder of its own that holds
// a.torrent, c.torrent, same-info.torrent (a's info dictionary beside an announce key: other bytes,
// the same info hash) and z.torrent (not bencoded); $B is the program, $F the fixtures' folder.
struct ProgramCase {
    const char* name;
    std::string script;
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class Program : public testing::TestWithParam<ProgramCase> {};

TEST_P(Program, GivesItsExactStatusAndStreams) {
    const ProgramCase& c = GetParam();
    TempDir scratch, dir;
    dir.write("a.torrent", testing_support::torrentBytes("abcd"));
    dir.write("c.torrent", testing_support::torrentBytes("c"));
    dir.write("same-info.torrent", "d8:announce9:http://t/" + testing_support::torrentBytes("abcd").substr(1));
    dir.write("z.torrent", "junk");
    const auto script = scratch.write("script", c.script);
    const auto out = scratch.path() / "out";
    const auto err = scratch.path() / "err";
    const std::string command = "cd '" + dir.path().string() + "' && B='" + BT2MAGNET_CLI + "' F='" +
                                fixture("").string() + "' bash '" + script.string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(readFile(out), c.out);
    EXPECT_EQ(readFile(err), c.err);
}

std::string programCaseName(const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

const std::string kABare = link(testing_support::kAbcdHash);                  // a.torrent and same-info.torrent
const std::string kCBare = link("57f700e803ce7b254552f007f83c40327541151b");  // by Python's hashlib
const std::string kA = kABare + "\n";
const std::string kC = kCBare + "\n";
const std::string kTryHelp = "Try 'bt2magnet --help' for more information.\n";
const std::string kZ = "bt2magnet: z.torrent: not bencoded\n";
const std::string kFolder = "a.torrent\nc.torrent\nsame-info.torrent\nz.torrent\n";  // ls, nothing added

// The export takes bare links or named lines, as --format says; formats it cannot hold are
// refused before anything is read or written.
INSTANTIATE_TEST_SUITE_P(
    ExportFormats, Program,
    testing::Values(
        ProgramCase{"JsonWithExportRefused", "\"$B\" --format json --export j.txt a.torrent; s=$?; ls; exit $s", 2,
                    kFolder,
                    "bt2magnet: --export writes link files, not --format json; redirect standard output to the file "
                    "instead (>FILE)\n" +
                        kTryHelp},
        ProgramCase{"TsvWithExportToStdoutRefused", "\"$B\" --export - a.torrent --format=tsv", 2, "",
                    "bt2magnet: --export writes link files, not --format tsv; redirect standard output to the file "
                    "instead (>FILE)\n" +
                        kTryHelp},
        ProgramCase{"NamedFormatExportsNamedLines", "\"$B\" --format named --export n.txt a.torrent && cat n.txt", 0,
                    "[abcd]" + kABare + "\r\n", "bt2magnet: saved 1 link to n.txt\n"},
        ProgramCase{"NamedFormatAndNamesAgree", "\"$B\" --names --format named --export - c.torrent", 0,
                    "[c]" + kCBare + "\r\n", "bt2magnet: saved 1 link to standard output\n"},
        ProgramCase{"LinksFormatExportsBareLinks", "\"$B\" --format links --export - a.torrent", 0, kABare + "\r\n",
                    "bt2magnet: saved 1 link to standard output\n"},
        ProgramCase{
            "LinksFormatAndNamesDisagree", "\"$B\" --format links --names --export n.txt a.torrent", 2, "",
            "bt2magnet: --names asks for named lines, --format links for bare links: give one of them\n" + kTryHelp}),
    programCaseName);

// When an input fails, the last line counts the failures among every input tried; only the line
// saying why an export was not written comes after it. --quiet drops the summary and the "saved"
// line, never an error.
INSTANTIATE_TEST_SUITE_P(
    Summary, Program,
    testing::Values(
        ProgramCase{"EveryInputConvertedNoSummary", "\"$B\" a.torrent c.torrent", 0, kA + kC, ""},
        ProgramCase{"NamedAndWalkedInputsCounted", "mkdir in; cp a.torrent z.torrent in; \"$B\" in c.torrent nowhere",
                    1, kA + kC,
                    "bt2magnet: in/z.torrent: not bencoded\n"
                    "bt2magnet: nowhere: cannot open: No such file or directory\n"
                    "bt2magnet: 2 of 4 inputs could not be converted\n"},
        ProgramCase{"UnreadableTorrentOfOne", "\"$B\" z.torrent", 1, "",
                    kZ + "bt2magnet: 1 of 1 input could not be converted\n"},
        ProgramCase{"SummaryBeforeNothingWritten", "\"$B\" --export l.txt a.torrent z.torrent; s=$?; ls; exit $s", 1,
                    kFolder,
                    kZ + "bt2magnet: 1 of 2 inputs could not be converted\n"
                         "bt2magnet: nothing written to l.txt: 1 input could not be converted\n"},
        ProgramCase{"SummaryAfterSavedToAStream", "\"$B\" --export - z.torrent a.torrent", 1, kABare + "\r\n",
                    kZ + "bt2magnet: saved 1 link to standard output\n"
                         "bt2magnet: 1 of 2 inputs could not be converted\n"},
        ProgramCase{"SummaryBeforeAWriteError", "\"$B\" z.torrent a.torrent >/dev/full", 1, "",
                    kZ + "bt2magnet: 1 of 2 inputs could not be converted\n"
                         "bt2magnet: write error: No space left on device\n"},
        ProgramCase{"QuietKeepsTheErrors", "\"$B\" -q a.torrent z.torrent", 1, kA, kZ},
        ProgramCase{"QuietDropsSaved", "\"$B\" --quiet --export l.txt a.torrent && cat l.txt", 0, kABare + "\r\n", ""},
        ProgramCase{"QuietKeepsNothingWritten", "\"$B\" -q --export l.txt z.torrent", 1, "",
                    kZ + "bt2magnet: nothing written to l.txt: 1 input could not be converted\n"},
        ProgramCase{"QuietStreamExport", "\"$B\" -q --export - a.torrent z.torrent", 1, kABare + "\r\n", kZ},
        ProgramCase{"QuietKeepsUsageErrors", "\"$B\" -q --bogus a.torrent", 2, "",
                    "bt2magnet: unknown option '--bogus'\n" + kTryHelp}),
    programCaseName);

// --unique keeps the first torrent of each info hash, whatever file holds it.
INSTANTIATE_TEST_SUITE_P(
    Unique, Program,
    testing::Values(
        ProgramCase{"DuplicatesPrintedWithoutIt", "\"$B\" a.torrent same-info.torrent a.torrent", 0, kA + kA + kA, ""},
        ProgramCase{"FirstOfEachHashKept",
                    "\"$B\" --unique --format named c.torrent same-info.torrent a.torrent c.torrent", 0,
                    "[c]" + kC + "[abcd]" + kA, "bt2magnet: 2 duplicates skipped\n"},
        ProgramCase{"AFolderWalkedTwice", "mkdir in; cp a.torrent c.torrent in; \"$B\" --unique in in a.torrent", 0,
                    kA + kC, "bt2magnet: 3 duplicates skipped\n"},
        ProgramCase{"DuplicatesBesideFailures", "\"$B\" --unique a.torrent z.torrent a.torrent", 1, kA,
                    kZ + "bt2magnet: 1 of 3 inputs could not be converted, 1 duplicate skipped\n"},
        ProgramCase{"FailuresWithoutDuplicates", "\"$B\" --unique a.torrent z.torrent c.torrent", 1, kA + kC,
                    kZ + "bt2magnet: 1 of 3 inputs could not be converted\n"},
        ProgramCase{"ExportedOnce", "\"$B\" --unique --export l.txt a.torrent same-info.torrent && cat l.txt", 0,
                    kABare + "\r\n", "bt2magnet: saved 1 link to l.txt\nbt2magnet: 1 duplicate skipped\n"},
        ProgramCase{"JsonRecordedOnce", "\"$B\" --unique --format json a.torrent a.torrent | grep -c info_hash", 0,
                    "1\n", "bt2magnet: 1 duplicate skipped\n"},
        ProgramCase{"QuietDropsTheDuplicateLine", "\"$B\" -q --unique a.torrent a.torrent", 0, kA, ""},
        // A v2-only torrent is known by its SHA-256, a hybrid by its SHA-1.
        ProgramCase{"BitTorrentV2",
                    "\"$B\" --unique \"$F/libtorrent_v2only.torrent\" \"$F/libtorrent_hybrid.torrent\" "
                    "\"$F/libtorrent_v2only.torrent\" \"$F/libtorrent_hybrid.torrent\"",
                    0, "magnet:?xt=urn:btmh:1220" + kV2Only + "\n" + link(kHybridV1) + "\n",
                    "bt2magnet: 2 duplicates skipped\n"}),
    programCaseName);

INSTANTIATE_TEST_SUITE_P(
    Streams, Program,
    testing::Values(ProgramCase{"StatusAndStreamsApart", "\"$B\" a.torrent /nonexistent", 1, kA,
                                "bt2magnet: /nonexistent: cannot open: No such file or directory\n"
                                "bt2magnet: 1 of 2 inputs could not be converted\n"},
                    ProgramCase{"ShortVersion", "\"$B\" -V | cmp - <(\"$B\" --version) && echo same", 0, "same\n", ""}),
    programCaseName);

// The progress line goes to a terminal only, once the work has run for the delay; it is erased
// before every message and at the end, and never touches stdout. Here it is drawn at every step.
TEST(Cli, ProgressLineAppearsOnTerminalsAfterTheDelayAndIsErased) {
    TempDir dir;
    for (const char* name : {"mktorrent_single.torrent", "mktorrent_chinese.torrent"})
        std::filesystem::copy_file(fixture(name), dir.path() / name);
    dir.write("a_bad.torrent", "not bencoded");
    const std::string folder = dir.path().string();
    const CliRun quiet = run({folder});
    const std::string kErase = "\r\033[K";

    constexpr ProgressTiming kEveryStep{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    const CliRun shown = run({folder}, true, kEveryStep);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, quiet.out);
    EXPECT_NE(shown.err.find(kErase + "0 torrents found, searching " + folder + "/"), std::string::npos) << shown.err;
    // The walk streams: the count of files done has no total beside it.
    EXPECT_NE(shown.err.find(kErase + "3 files done, "), std::string::npos) << shown.err;
    // The message about the bad file starts on an erased line, and so does the summary at the end.
    EXPECT_NE(shown.err.find(kErase + "bt2magnet: " + folder + "/a_bad.torrent: not bencoded\n"), std::string::npos)
        << shown.err;
    EXPECT_TRUE(shown.err.ends_with(kErase + "bt2magnet: 1 of 3 inputs could not be converted\n")) << shown.err;

    // Before the delay, or without a terminal, only the message.
    for (const CliRun& plain : {run({folder}, true), run({folder}, false, kEveryStep)}) {
        EXPECT_EQ(plain.out, quiet.out);
        EXPECT_EQ(plain.err, quiet.err);
        EXPECT_EQ(plain.err.find('\r'), std::string::npos);
    }
}

// Output as it happens, through the real program: a FIFO input whose writer holds it open and
// sends nothing yet stands between two torrent files. What comes before it must reach the
// terminal or pipe while the FIFO is still waiting; only then is the torrent written into it.
// A time limit only guards against a hang: nothing here is timed.
struct StreamCase {
    const char* name;
    const char* jobs;
    bool outOnTerminal;  // else a pipe
    bool errOnTerminal;  // the same terminal as stdout; else a pipe of its own
    bool lastFile;       // a torrent file after the FIFO
    const char* shownBeforeTheFifo;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class Streaming : public testing::TestWithParam<StreamCase> {};

// Reads what is there on `fd` into `into`; false at its end.
bool readSome(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;  // a terminal whose other end has closed gives EIO
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// The terminal's bytes without the progress line: each draw ("\r\e[K" and text up to the next
// carriage return or the end) goes, and so does the erasing before a record or a message.
std::string withoutProgressLine(const std::string& shown) {
    const std::string erase = "\r\033[K";
    std::string kept;
    std::size_t at = 0;
    for (std::size_t next; (next = shown.find(erase, at)) != std::string::npos;) {
        kept += shown.substr(at, next - at);
        at = next + erase.size();
        const std::size_t end = shown.find_first_of("\r\n", at);
        if (end == std::string::npos || shown[end] == '\r') at = end == std::string::npos ? shown.size() : end;
    }
    return kept + shown.substr(at);
}

TEST_P(Streaming, WhatComesBeforeASlowInputIsShownWhileItWaits) {
    const StreamCase& c = GetParam();
    TempDir dir;
    const std::string first = dir.write("a.torrent", torrentNamed("first")).string();
    const std::string lastTorrent = torrentNamed("last");
    const std::string last = dir.write("z.torrent", lastTorrent).string();
    const std::string fifoTorrent = torrentNamed("from the fifo");
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing, so that the program finds a writer and waits for its bytes.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::vector<std::string> args{BT2MAGNET_CLI, "-j", c.jobs, first, fifo};
    if (c.lastFile) args.push_back(last);
    // What the same inputs give from regular files.
    std::vector<std::string> plainArgs{first, dir.write("fifo.torrent", fifoTorrent).string()};
    if (c.lastFile) plainArgs.push_back(last);
    const CliRun plain = run(plainArgs);

    int outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    termios raw{};
    ::cfmakeraw(&raw);  // line feeds as they are written
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, &raw, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!c.outOnTerminal) ::dup2(outPipe[1], STDOUT_FILENO);
        if (!c.errOnTerminal) ::dup2(errPipe[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const int outFd = c.outOnTerminal ? terminal : outPipe[0];
    // What stdout (the terminal or a pipe), the stderr pipe and the terminal otherwise got.
    std::string shown, err, elsewhere;
    constexpr int kGuardMilliseconds = 30'000;
    // Until the awaited text is there: the FIFO is still waiting for its bytes.
    bool seen = false;
    while (!seen) {
        pollfd ready{outFd, POLLIN, 0};
        if (::poll(&ready, 1, kGuardMilliseconds) <= 0) break;
        if (!readSome(outFd, shown)) break;
        seen = shown.find(c.shownBeforeTheFifo) != std::string::npos;
    }
    EXPECT_TRUE(seen) << "before the FIFO got its bytes: " << testing::PrintToString(shown);
    ASSERT_EQ(::write(writer, fifoTorrent.data(), fifoTorrent.size()), static_cast<ssize_t>(fifoTorrent.size()));
    // Closed once the program has taken the bytes (it may not have opened the FIFO yet, and bytes
    // that nobody has open are dropped); then it reads to the end.
    for (int unread = 1, waited = 0; unread > 0 && waited < kGuardMilliseconds; ++waited) {
        ASSERT_EQ(::ioctl(writer, FIONREAD, &unread), 0);
        if (unread > 0) ::usleep(1000);
    }
    ::close(writer);
    // Then everything to the end.
    std::vector<pollfd> open{{terminal, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    if (!c.outOnTerminal) open.push_back({outPipe[0], POLLIN, 0});
    while (!open.empty()) {
        if (::poll(open.data(), open.size(), kGuardMilliseconds) <= 0) {
            ADD_FAILURE() << "the program did not end";
            ::kill(child, SIGKILL);
            break;
        }
        for (auto it = open.begin(); it != open.end();) {
            std::string& into = it->fd == errPipe[0] ? err : it->fd == outFd ? shown : elsewhere;
            if (it->revents != 0 && !readSome(it->fd, into)) {
                ::close(it->fd);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (c.errOnTerminal) {
        EXPECT_EQ(withoutProgressLine(shown), plain.out) << testing::PrintToString(shown);
    } else {
        EXPECT_EQ(shown, plain.out);
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(elsewhere, "");
}

INSTANTIATE_TEST_SUITE_P(Cli, Streaming,
                         testing::Values(
                             // On a terminal each record as soon as it is next in order.
                             StreamCase{"TerminalOneJob", "1", true, false, true, "magnet:?xt=urn:btih:"},
                             StreamCase{"TerminalTwoJobs", "2", true, false, true, "magnet:?xt=urn:btih:"},
                             // Into a pipe, what was gathered goes out when the next result is not ready.
                             StreamCase{"PipeOneJob", "1", false, false, true, "magnet:?xt=urn:btih:"},
                             StreamCase{"PipeTwoJobs", "2", false, false, true, "magnet:?xt=urn:btih:"},
                             // With two files the progress line appears on the shared terminal within its delay while
                             // the FIFO waits, and is erased before the next record.
                             StreamCase{"ProgressLineWhileWaiting", "1", true, true, false, "1 files done, "}),
                         [](const testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

}  // namespace

// Names with characters that Unicode readers take as line breaks or controls (NEL, C1, U+2028,
// U+2029): escaped as \xHH of their bytes in named and tsv, blank in a named export, kept in json
// (where they are legal in strings); also when the name is GB18030 and decoded for display.
TEST(Cli, UnicodeLineBreaksInNamesKeepOneRecordPerLine) {
    const struct {
        const char* what;
        std::string name;     // as stored in the torrent
        std::string printed;  // in named and tsv
        std::string exported;
    } cases[] = {
        {"NEL", "a\xc2\x85z", "a\\xc2\\x85z", "a z"},
        {"C1 first and last", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f", "  "},
        {"line separator", "a\xe2\x80\xa8z", "a\\xe2\\x80\\xa8z", "a z"},
        {"paragraph separator", "a\xe2\x80\xa9z", "a\\xe2\\x80\\xa9z", "a z"},
        {"not C1", "\xc2\xa0\xe2\x80\xaf", "\xc2\xa0\xe2\x80\xaf", "\x81\x30\x84\x32\x81\x36\xa7\x32"},
        {"GB18030 NEL and U+2028", "\xb2\xe2\x81\x30\x81\x35\x81\x36\xa6\x35\xff",
         "测\\xc2\\x85\\xe2\\x80\\xa8\xef\xbf\xbd", "\xb2\xe2  ?"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.write("t.torrent", torrentNamed(c.name)).string();
        const std::string linkText = run({file}).out;
        const std::string bare = linkText.substr(0, linkText.size() - 1);
        EXPECT_EQ(run({"--format", "named", file}).out, "[" + c.printed + "]" + linkText) << c.what;
        EXPECT_EQ(run({"--format", "tsv", file}).out, file + "\t" + c.printed + "\t" + linkText) << c.what;
        const auto target = (dir.path() / "links.txt").string();
        const auto exported = run({"--export", target, "--names", file});
        EXPECT_EQ(exported.status, 0) << c.what << exported.err;
        EXPECT_EQ(readFile(target), "[" + c.exported + "]" + bare + "\r\n") << c.what;
    }
    // A path with them is escaped in tsv as well.
    TempDir dir;
    const auto file = dir.write("p\xe2\x80\xa8q.torrent", torrentNamed("n")).string();
    EXPECT_EQ(run({"--format", "tsv", file}).out,
              dir.path().string() + "/p\\xe2\\x80\\xa8q.torrent\tn\t" + run({file}).out);
}

// Writes of every size keep their order: one that fills the buffer exactly, or overflows it, goes
// after what the buffer held.
TEST(DescriptorOutputOrder, WritesComeOutInOrderWhateverTheirSizes) {
    TempDir dir;
    const auto path = (dir.path() / "out").string();
    std::string expected;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        DescriptorOutput buffer(fd);
        std::ostream out(&buffer);
        constexpr std::size_t kBuffer = 64 * 1024;
        for (const std::size_t size : {std::size_t{1}, kBuffer - 1, std::size_t{4096}, kBuffer - 4096, kBuffer,
                                       kBuffer + 1, std::size_t{3}, 2 * kBuffer}) {
            const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            expected += piece;
        }
        out.flush();
        ::close(fd);
    }
    EXPECT_TRUE(readFile(path) == expected);
}
