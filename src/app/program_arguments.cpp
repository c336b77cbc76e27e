/*
 * Turns the command line into one action, a list of paths and the first unknown option;
 * answerWithoutWindow then acts on that result, printing help, the version or a usage error and
 * returning the exit status, or returning 0 for a run.
 */
#include "app/program_arguments.h"

#include "bt2magnet/version.h"

#include <cstring>

namespace {

constexpr const char* kUsage =
    "用法：bt2magnet-gui [选项] [--] [路径...]\n"
    "\n"
    "翎川BT转磁力链接工具：把BT种子文件（.torrent）转换为磁力链接的桌面程序。\n"
    "给出的文件和文件夹在窗口打开后作为一批转换，文件夹连同其所有子文件夹中的 *.torrent 文件都会转换。\n"
    "\n"
    "选项：\n"
    "  --help      显示本帮助后退出\n"
    "  --version   显示版本后退出\n"
    "  --          其后的参数都是路径，即使以 - 开头\n"
    "\n"
    "退出状态：0 正常；2 用法错误（未知选项）。\n";

}  // namespace

// Precedence holds whatever the order: an unknown option beats help and help beats version, so
// --version --help gives help and only the first unknown option is kept.
ProgramArguments parseProgramArguments(int argc, const char* const* argv) {
    ProgramArguments parsed;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // After --, or for any argument not starting with '-' (an empty one included) or a lone
        // '-', the argument is a path.
        if (!options || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
            parsed.paths.emplace_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            options = false;
        } else if (std::strcmp(argument, "--help") == 0) {
            // An unknown option wins over both requests, help over the version.
            if (parsed.action != ProgramArguments::Action::usageError) parsed.action = ProgramArguments::Action::help;
        } else if (std::strcmp(argument, "--version") == 0) {
            if (parsed.action == ProgramArguments::Action::run) parsed.action = ProgramArguments::Action::version;
        } else if (parsed.action != ProgramArguments::Action::usageError) {
            parsed.action = ProgramArguments::Action::usageError;
            parsed.unknownOption = argument;
        }
    }
    return parsed;
}

int answerWithoutWindow(const ProgramArguments& arguments, std::FILE* out, std::FILE* err) {
    switch (arguments.action) {
    case ProgramArguments::Action::run:
        return 0;
    case ProgramArguments::Action::help:
        std::fputs(kUsage, out);
        // Status 1 when the output cannot be flushed.
        return std::fflush(out) == 0 ? 0 : 1;
    case ProgramArguments::Action::version:
        std::fputs("bt2magnet-gui " BT2MAGNET_VERSION "\n", out);
        return std::fflush(out) == 0 ? 0 : 1;
    case ProgramArguments::Action::usageError:
        std::fprintf(err, "bt2magnet-gui：未知选项：%s\n用法：bt2magnet-gui [--help] [--version] [--] [路径...]\n",
                     arguments.unknownOption.c_str());
        return 2;
    }
    // Reached only for an action value outside the listed ones.
    return 2;
}
