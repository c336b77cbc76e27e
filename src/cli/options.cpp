/*
 * Turns the command line into CliOptions with GNU getopt_long and checks that what was given fits
 * together. LongOption gives the long-only options codes from 256 up, kOptions binds the names to
 * them, and kCliUsage is the help text. parseCliOptions handles each option as getopt returns it,
 * failing with a message at the first bad one, then takes the remaining arguments as paths. Unless
 * help or version was asked for, checkCombination then applies its rules, and the first one broken
 * becomes the failure. An export with --format named also turns on --names.
 */
#include "cli/options.h"

#include <getopt.h>
#include <charconv>
#include <string_view>
#include <utility>

// The help text for --help. The rules it states for status 2 and the option names it lists are
// enforced by kOptions, parseCliOptions and checkCombination, so a change on either side has to be
// made on both.
const char* const kCliUsage =
    "Usage: bt2magnet [OPTIONS] PATH...\n"
    "  or:  bt2magnet [OPTIONS] (--files-from LIST | --files0-from LIST)\n"
    "  or:  bt2magnet --decrypt FILE (--ask-password | --password-file F | --password-env VAR)\n"
    "\n"
    "Prints the magnet link of every BitTorrent metainfo file given. A folder is searched\n"
    "with all its sub-folders for *.torrent files (folders whose names begin with '.' are\n"
    "left out; only regular files are read there); a file is read whatever its name.\n"
    "A PATH of '-' reads one torrent from standard input.\n"
    "\n"
    "Options:\n"
    "  --format FORMAT       links (default): one magnet link per line\n"
    "                        named: [name]link\n"
    "                        tsv:   path<TAB>name<TAB>link (tab, line break, backslash escaped)\n"
    "                        json:  one object per line: path, name, info_hash (v1),\n"
    "                               info_hash_v2 (BitTorrent v2), magnet, total_length,\n"
    "                               file_count, piece_length, private, trackers,\n"
    "                               creation_date (UTC), created_by, comment; *_bytes\n"
    "                               (base64) beside a path, name, creator or comment\n"
    "                               that is not UTF-8\n"
    "                        With --export: links or named only (for tsv and json,\n"
    "                        redirect standard output to the file instead)\n"
    "  --full-links          full magnet links: besides the info hash (btih, and btmh for\n"
    "                        BitTorrent v2) the name (dn), total length (xl) and every\n"
    "                        tracker (tr), for sharing beyond DHT; in every format and --export\n"
    "  --export FILE         write the links to FILE as a GB18030 text file, CR LF line ends,\n"
    "                        instead of printing them. The file is replaced in one step and\n"
    "                        only when every input was converted, keeping its mode, owner and\n"
    "                        group (a new encrypted file is made 0600); a file with other hard\n"
    "                        links is refused, and so is a torrent file (named *.torrent, one\n"
    "                        of the inputs, or one that reads as a torrent: nothing converted,\n"
    "                        status 2). '-' writes to standard output (use it with >FILE\n"
    "                        to write into a file in place); a FIFO or device is written to\n"
    "  --names               with --export: write each line as [name]link (as --format named)\n"
    "  --ask-password        with --export: encrypt the file (RC4, see below) with a password\n"
    "                        typed on the terminal without echo, twice (the two must match);\n"
    "                        with --decrypt: the password to decrypt with, typed once.\n"
    "                        Without a terminal: status 2\n"
    "  --password-file F     the same, the password being the first line of F, without its\n"
    "                        line break; F is read up to there and no further, so an endless\n"
    "                        pipe does ('-' reads stdin; a terminal is asked as above)\n"
    "  --password-env VAR    the same, the password taken from the environment variable VAR\n"
    "                        (a value holding a line break is refused)\n"
    "  --decrypt FILE        print the text of an exported (encrypted) link file ('-': stdin);\n"
    "                        a wrong password is not detected (the file holds no check\n"
    "                        value): it prints unreadable text, with status 0\n"
    "  --files-from LIST     convert the paths listed in LIST, one a line ('-': stdin), instead\n"
    "                        of PATHs: each is converted as soon as its line is read, while\n"
    "                        the list is still being written. Paths are taken as given\n"
    "                        (relative ones from the working folder; '-' is a file named -),\n"
    "                        folders searched as PATH folders are; empty lines are skipped, a\n"
    "                        CR before the line feed is dropped, names over 128 KiB refused\n"
    "  --files0-from LIST    the same with NUL-separated paths (find -print0); an empty name\n"
    "                        is an error (status 1), as in GNU du\n"
    "  -j, --jobs N          convert on N threads (default: one per processor core)\n"
    "  --unique              leave out a torrent whose info hash came before in the run\n"
    "                        (the first one is kept), in the output and in --export\n"
    "  -q, --quiet           no summary line and no 'saved N links' line; errors are\n"
    "                        still named\n"
    "  -h, --help            show this help\n"
    "  -V, --version         show the version\n"
    "  --                    every argument after it is a PATH\n"
    "\n"
    "Examples:\n"
    "  bt2magnet movie.torrent                    one torrent's link\n"
    "  bt2magnet --format named ~/Downloads       every torrent below a folder, with names\n"
    "  bt2magnet --format json -j4 a.torrent b.torrent\n"
    "                                             json records, converted on four threads\n"
    "  bt2magnet --full-links private.torrent     a link with name, length and trackers\n"
    "  curl -s URL | bt2magnet -                  a torrent from standard input\n"
    "  bt2magnet --export links.txt --names --password-file ~/.linkpass ~/Downloads\n"
    "                                             an encrypted link file with names\n"
    "  bt2magnet --decrypt links.txt --password-env LINK_PASSWORD\n"
    "                                             the text of that file again\n"
    "  bt2magnet -q --unique --export all.txt --format named ~/Downloads ~/Backup\n"
    "                                             one named line per torrent, silently\n"
    "  find ~ -name '*.torrent' -print0 | bt2magnet --files0-from=-\n"
    "                                             the links of the torrents find finds\n"
    "  bt2magnet --export - ~/Downloads | age -p >links.age\n"
    "                                             links kept safe with a real tool\n"
    "\n"
    "A BitTorrent v2-only torrent gets a magnet:?xt=urn:btmh:1220... link (SHA-256).\n"
    "\n"
    "When an input could not be converted, the last line on stderr says how many of how\n"
    "many: 'bt2magnet: N of M inputs could not be converted' (M counts every file tried,\n"
    "named or found in a folder), followed by ', K duplicates skipped' when --unique left\n"
    "some out; with --unique and no failure that line is 'bt2magnet: K duplicates\n"
    "skipped'. Only the line saying why an export or the output failed comes after it.\n"
    "\n"
    "Exit status:\n"
    "  0  every input was a readable torrent and all output was written\n"
    "  1  some input was not a readable torrent or could not be reached (each one is named\n"
    "     on stderr with the reason), or the output or the export could not be written\n"
    "  2  usage error: unknown option, missing value, bad password setting, an export\n"
    "     that would write over a torrent file, --format tsv or json with --export\n"
    "\n"
    "Passwords are never taken on the command line, where other users could read them.\n"
    "Names and paths on stderr show control characters and bytes that are not UTF-8 as \\xHH.\n"
    "\n"
    "About the encryption:\n"
    "The export's encryption is RC4 keyed by the password, as the desktop program and older\n"
    "link files have it. It keeps the list from a casual look, but it is not protection:\n"
    "anyone with one plain and encrypted pair, or two files encrypted under one password,\n"
    "can read the other files under that password. To protect links, encrypt the plain\n"
    "export with a real tool (age, gpg). A wrong password is not detectable: the format\n"
    "holds no check value.\n";

namespace {

// Codes of the long options, apart from the short ones so that messages can tell them apart.
enum LongOption : int {
    // Starting at 256 puts every long-only code above any character, so they cannot collide with
    // the short options, whose codes are their letters; parseCliOptions relies on this when it
    // tests optopt >= 256. The rest follow one by one.
    format = 256,
    fullLinks,
    exportFile,
    names,
    passwordFile,
    passwordEnv,
    askPassword,
    filesFrom,
    files0From,
    decrypt,
    jobs,
    help,
    version,
    quiet,
    unique,
    // Never set: it exists only so that --password is refused with its own message.
    password
};

// Each flag pointer is null, so getopt_long returns the code itself; the all-zero entry ends the
// table. An optional argument lets both "--password" and "--password=x" reach the refusal instead
// of a "needs a value" or "takes no value" message.
constexpr option kOptions[] = {
    {"format", required_argument, nullptr, LongOption::format},
    {"full-links", no_argument, nullptr, LongOption::fullLinks},
    {"export", required_argument, nullptr, LongOption::exportFile},
    {"names", no_argument, nullptr, LongOption::names},
    {"password-file", required_argument, nullptr, LongOption::passwordFile},
    {"password-env", required_argument, nullptr, LongOption::passwordEnv},
    {"ask-password", no_argument, nullptr, LongOption::askPassword},
    {"files-from", required_argument, nullptr, LongOption::filesFrom},
    {"files0-from", required_argument, nullptr, LongOption::files0From},
    {"decrypt", required_argument, nullptr, LongOption::decrypt},
    {"jobs", required_argument, nullptr, LongOption::jobs},
    {"help", no_argument, nullptr, LongOption::help},
    {"version", no_argument, nullptr, LongOption::version},
    {"quiet", no_argument, nullptr, LongOption::quiet},
    {"unique", no_argument, nullptr, LongOption::unique},
    // Only to say why it is not there.
    {"password", optional_argument, nullptr, LongOption::password},
    {nullptr, 0, nullptr, 0},
};

// Exact and case-sensitive: "JSON" or "link" give nullopt.
std::optional<OutputFormat> formatNamed(std::string_view name) {
    if (name == "links") return OutputFormat::links;
    if (name == "named") return OutputFormat::named;
    if (name == "tsv") return OutputFormat::tsv;
    if (name == "json") return OutputFormat::json;
    return std::nullopt;
}

// Returns the message of the first rule broken, or an empty string when all hold. The
// password-source and standard-input rules come before the --decrypt branch, so they apply in both
// modes.
std::string checkCombination(const CliOptions& options) {
    // askPassword is a bool and adds 0 or 1.
    const int passwordSources = (options.passwordFile ? 1 : 0) + (options.passwordEnv ? 1 : 0) + options.askPassword;
    // An unset option compares unequal to "-", so only the sources given are counted. Two paths "-
    // -" already make 2, which the check below refuses.
    int stdinReaders = options.passwordFile == "-" ? 1 : 0;
    stdinReaders += options.decryptFile == "-" ? 1 : 0;
    stdinReaders += options.fileList && options.fileList->path == "-" ? 1 : 0;
    for (const std::string& path : options.paths) stdinReaders += path == "-" ? 1 : 0;
    if (passwordSources > 1) return "give one of --ask-password, --password-file and --password-env";
    if (stdinReaders > 1) return "standard input ('-') can be read only once";
    // Decrypting returns here: the path, list and export rules below do not apply to it.
    if (options.decryptFile) {
        if (!options.paths.empty() || options.fileList || options.exportFile)
            return "--decrypt takes no other paths, no file list and no --export";
        if (passwordSources == 0) return "--decrypt needs --ask-password, --password-file or --password-env";
        return {};
    }
    // As GNU du and wc have it: the list holds every path, so there is no order to choose.
    if (options.fileList && !options.paths.empty())
        return std::string(options.fileList->separator == '\n' ? "--files-from" : "--files0-from") +
               " takes no PATH beside it";
    // A file list stands in for the paths; with neither there is nothing to convert.
    if (options.paths.empty() && !options.fileList) return "no PATH given";
    // These settings shape only an export file, or in --decrypt's case were already handled above.
    if ((passwordSources > 0 || options.exportNames) && !options.exportFile)
        return "--names, --ask-password, --password-file and --password-env need --export (or --decrypt)";
    if (options.exportFile && (options.format == OutputFormat::tsv || options.format == OutputFormat::json))
        return std::string("--export writes link files, not --format ") +
               (options.format == OutputFormat::tsv ? "tsv" : "json") +
               "; redirect standard output to the file instead (>FILE)";
    // formatGiven tells an explicit "--format links" from the default, so --names alone, with
    // links only by default, is accepted.
    if (options.exportNames && options.formatGiven && options.format == OutputFormat::links)
        return "--names asks for named lines, --format links for bare links: give one of them";
    return {};
}

}  // namespace

// Options may be repeated: for single-valued ones the last wins, except the file list, which is
// refused a second time.
Result<CliOptions, std::string> parseCliOptions(int argc, char** argv) {
    CliOptions options;
    // GNU getopt: options and paths in any order, "--" ends the options. Messages are ours.
    ::opterr = 0;
    ::optind = 0;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' rather than '?'; "j:" makes -j
        // take a value, as in "-j4" or "-j 4".
        const int code = ::getopt_long(argc, argv, ":j:hVq", kOptions, nullptr);
        if (code == -1) break;
        // For messages: a long option (optopt 0 when unknown, else its code) came whole in the
        // argument before optind, "--name[=value]"; a short one is the character in optopt.
        const bool longForm = ::optopt == 0 || ::optopt >= 256;
        // The long form is shown as typed, up to '=': "--quiet=1" shows as "--quiet".
        const std::string_view written = argv[::optind - 1];
        const std::string shown = longForm ? std::string(written.substr(0, written.find('=')))
                                           : "-" + std::string(1, static_cast<char>(::optopt));
        // ':' is a missing value; '?' is an unknown option, or with optopt >= 256 a known long
        // option given a value, such as "--names=x".
        switch (code) {
        case ':':
            return failure("option " + shown + " needs a value");
        case '?':
            return failure(::optopt >= 256 ? "option " + shown + " takes no value" : "unknown option '" + shown + "'");
        case 'h':
        case LongOption::help:
            options.help = true;
            break;
        case 'V':
        case LongOption::version:
            options.version = true;
            break;
        case 'q':
        case LongOption::quiet:
            options.quiet = true;
            break;
        case LongOption::unique:
            options.unique = true;
            break;
        case LongOption::names:
            options.exportNames = true;
            break;
        case LongOption::fullLinks:
            options.fullLinks = true;
            break;
        // An unknown name fails at once rather than falling back to links.
        case LongOption::format: {
            const auto format = formatNamed(::optarg);
            if (!format) {
                return failure("unknown format '" + std::string(::optarg) + "' (links, named, tsv or json)");
            }
            options.format = *format;
            options.formatGiven = true;
            break;
        }
        case LongOption::exportFile:
            options.exportFile = ::optarg;
            break;
        case LongOption::passwordFile:
            options.passwordFile = ::optarg;
            break;
        case LongOption::passwordEnv:
            options.passwordEnv = ::optarg;
            break;
        case LongOption::askPassword:
            options.askPassword = true;
            break;
        case LongOption::filesFrom:
        case LongOption::files0From:
            // Giving both lists, or one twice, fails here, before checkCombination.
            if (options.fileList) return failure(std::string("give one file list (--files-from or --files0-from)"));
            // The separator records which option was given; checkCombination reads it back to name
            // that option in its message.
            options.fileList = FileListOption{::optarg, code == LongOption::filesFrom ? '\n' : '\0'};
            break;
        case LongOption::decrypt:
            options.decryptFile = ::optarg;
            break;
        // from_chars on an unsigned refuses a sign, spaces and trailing text, so "-j +4", "-j 4x"
        // and "-j 0" fail, as does anything above 256.
        case 'j':
        case LongOption::jobs: {
            const std::string_view jobs = ::optarg;
            unsigned parsed = 0;
            const auto [end, ec] = std::from_chars(jobs.data(), jobs.data() + jobs.size(), parsed);
            if (ec != std::errc() || end != jobs.data() + jobs.size() || parsed == 0 || parsed > 256) {
                return failure(std::string("--jobs needs a number from 1 to 256"));
            }
            options.jobs = parsed;
            break;
        }
        // Reached whether or not a value came with it, so no password is ever taken from argv.
        case LongOption::password:
            return failure(std::string(
                "passwords are not taken on the command line; use --ask-password, --password-file or --password-env"));
        }
    }
    // GNU getopt has moved the non-options behind optind, those after "--" among them, so every
    // argument from there on is a path.
    for (int i = ::optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
    // Help and version skip the combination checks, so "--help" alone, without a PATH, succeeds.
    if (options.help || options.version) return options;
    if (std::string wrong = checkCombination(options); !wrong.empty()) return failure(std::move(wrong));
    // The export's lines are bare links or named ones: --format named asks for the latter as --names does.
    if (options.exportFile && options.format == OutputFormat::named) options.exportNames = true;
    return options;
}
