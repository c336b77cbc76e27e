#include "cli/options.h"

#include <utility>

#include <charconv>
#include <string_view>

const char* const kCliUsage =
    "Usage: bt2magnet [OPTIONS] PATH...\n"
    "       bt2magnet --decrypt FILE (--password-file F | --password-env VAR)\n"
    "\n"
    "Prints the magnet link of every BitTorrent metainfo file given. A folder is searched\n"
    "with all its sub-folders for *.torrent files (folders whose names begin with '.' are\n"
    "left out); a file is read whatever its name.\n"
    "\n"
    "Options:\n"
    "  --format FORMAT       links (default): one magnet link per line\n"
    "                        named: [name]link\n"
    "                        tsv:   path<TAB>name<TAB>link (tab, line break, backslash escaped)\n"
    "                        json:  one object per line: path, name, info_hash (v1),\n"
    "                               info_hash_v2 (BitTorrent v2), magnet, total_length,\n"
    "                               file_count\n"
    "  --full-links          full magnet links: besides the info hash (btih, and btmh for\n"
    "                        BitTorrent v2) the name (dn), total length (xl) and every\n"
    "                        tracker (tr), for sharing beyond DHT; in every format and --export\n"
    "  --export FILE         write the links to FILE as a GB18030 text file, CR LF line ends,\n"
    "                        instead of printing them (the file is replaced in one step)\n"
    "  --names               with --export: write each line as [name]link\n"
    "  --password-file F     with --export: encrypt the file (RC4) with the first line of F;\n"
    "                        with --decrypt: the password to decrypt with ('-' reads stdin)\n"
    "  --password-env VAR    the same, the password taken from the environment variable VAR\n"
    "  --decrypt FILE        print the text of an exported (encrypted) link file\n"
    "  -j, --jobs N          convert on N threads (default: one per processor core)\n"
    "  --help                show this help\n"
    "  --version             show the version\n"
    "\n"
    "Examples:\n"
    "  bt2magnet movie.torrent\n"
    "  bt2magnet --format named ~/Downloads\n"
    "  bt2magnet --format json -j 1 a.torrent b.torrent\n"
    "  bt2magnet --full-links private.torrent\n"
    "  bt2magnet --export links.txt --names --password-file ~/.linkpass ~/Downloads\n"
    "  bt2magnet --decrypt links.txt --password-env LINK_PASSWORD\n"
    "\n"
    "A BitTorrent v2-only torrent gets a magnet:?xt=urn:btmh:1220... link (SHA-256).\n"
    "\n"
    "Exit status: 0 when every input was a readable torrent, 1 when any was not (each one is\n"
    "named on stderr with the reason), 2 for a usage error.\n"
    "Passwords are never taken on the command line, where other users could read them.\n";

Result<CliOptions, std::string> parseCliOptions(int argc, char** argv) {
    std::string error;
    CliOptions options;
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (onlyPaths || arg == "-" || arg.empty() || arg[0] != '-') {
            options.paths.emplace_back(arg);
            continue;
        }
        // "--name=value" and "--name value" alike.
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = std::string(arg.substr(eq + 1));
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argc) return std::string(argv[++i]);
            error = "option " + std::string(name) + " needs a value";
            return std::nullopt;
        };
        const auto flag = [&](bool& target) {
            if (inlineValue) {
                error = "option " + std::string(name) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        if (name == "--") {
            onlyPaths = true;
        } else if (name == "--help" || name == "-h") {
            if (!flag(options.help)) return failure(std::move(error));
        } else if (name == "--version") {
            if (!flag(options.version)) return failure(std::move(error));
        } else if (name == "--names") {
            if (!flag(options.exportNames)) return failure(std::move(error));
        } else if (name == "--full-links") {
            if (!flag(options.fullLinks)) return failure(std::move(error));
        } else if (name == "--format") {
            const auto format = value();
            if (!format) return failure(std::move(error));
            if (*format == "links") options.format = OutputFormat::links;
            else if (*format == "named") options.format = OutputFormat::named;
            else if (*format == "tsv") options.format = OutputFormat::tsv;
            else if (*format == "json") options.format = OutputFormat::json;
            else {
                error = "unknown format '" + *format + "' (links, named, tsv or json)";
                return failure(std::move(error));
            }
        } else if (name == "--export") {
            if (!(options.exportFile = value())) return failure(std::move(error));
        } else if (name == "--password-file") {
            if (!(options.passwordFile = value())) return failure(std::move(error));
        } else if (name == "--password-env") {
            if (!(options.passwordEnv = value())) return failure(std::move(error));
        } else if (name == "--decrypt") {
            if (!(options.decryptFile = value())) return failure(std::move(error));
        } else if (name == "-j" || name == "--jobs") {
            const auto jobs = value();
            if (!jobs) return failure(std::move(error));
            unsigned parsed = 0;
            const auto [end, ec] = std::from_chars(jobs->data(), jobs->data() + jobs->size(), parsed);
            if (ec != std::errc() || end != jobs->data() + jobs->size() || parsed == 0 || parsed > 256) {
                error = "--jobs needs a number from 1 to 256";
                return failure(std::move(error));
            }
            options.jobs = parsed;
        } else if (name == "--password") {
            error = "passwords are not taken on the command line; use --password-file or --password-env";
            return failure(std::move(error));
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return failure(std::move(error));
        }
    }
    if (options.help || options.version) return options;

    const bool password = options.passwordFile || options.passwordEnv;
    if (options.passwordFile && options.passwordEnv) {
        error = "give --password-file or --password-env, not both";
    } else if (options.decryptFile) {
        if (!options.paths.empty() || options.exportFile)
            error = "--decrypt takes no other paths and no --export";
        else if (!password)
            error = "--decrypt needs --password-file or --password-env";
    } else if (options.paths.empty()) {
        error = "no PATH given";
    } else if ((password || options.exportNames) && !options.exportFile) {
        error = "--names, --password-file and --password-env need --export (or --decrypt)";
    }
    if (!error.empty()) return failure(std::move(error));
    return options;
}
