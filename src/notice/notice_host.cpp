/*
 * Picks the notice server's host from three sources in turn: the BT2MAGNET_NOTICE_HOST environment
 * variable, a host line in the user's settings file, and a host built in at compile time.
 * configuredNoticeServer reads the variable first and opens the settings file only when the
 * variable is unset. chooseNoticeServer takes the first source that is present, even if it is
 * blank, and trims it. A present but empty or blank source therefore gives no server instead of
 * falling back to the next one.
 */
#include "notice/notice_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* kVariable = "BT2MAGNET_NOTICE_HOST";
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot fail once a non-blank exists; for "  a b \r", first is 2 and last is
    // 5, giving "a b".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const char* setVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so HOME="" leads to no settings path at all.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<NoticeServer> chooseNoticeServer(const NoticeHostSources& sources) {
    const std::string& host = sources.environment   ? *sources.environment
                              : sources.userSetting ? *sources.userSetting
                                                    : sources.builtIn;
    const std::string_view chosen = trimmed(host);
    if (chosen.empty()) return std::nullopt;
    return NoticeServer{std::string(chosen)};
}

std::string_view builtInNoticeHost() { return BT2MAGNET_NOTICE_HOST; }

// Only host keys inside an exact "[notice]" header count, and the last one wins. Other sections,
// comments and lines without '=' are skipped. One pair of surrounding quotes is stripped, so host
// = "" gives an empty host.
std::optional<std::string> noticeHostSetting(std::string_view settingsText) {
    std::optional<std::string> host;
    bool inNoticeSection = false;
    while (!settingsText.empty()) {
        const std::size_t end = settingsText.find('\n');
        const std::string_view line = trimmed(settingsText.substr(0, end));
        // A last line with no newline consumes the rest of the text, which ends the loop.
        settingsText.remove_prefix(end == std::string_view::npos ? settingsText.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            inNoticeSection = line == "[notice]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inNoticeSection || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "host") continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        host = std::string(value);
    }
    return host;
}

std::string userSettingsPath() {
    std::string folder;
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise HOME/.config is used.
    if (const char* config = setVariable("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        folder = config;
    else if (const char* home = setVariable("HOME"))
        folder = std::string(home) + "/.config";
    else
        return {};
    return folder + "/bt2magnet/bt2magnet.conf";
}

std::optional<std::string> readUserNoticeSetting() {
    const std::string path = userSettingsPath();
    if (path.empty()) return std::nullopt;
    // Not blocking: a FIFO planted there must not hold up the start.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) return std::nullopt;
    std::string text;
    struct stat status {};
    // Only a regular file is read, and only its first 64 KiB; a read error or end of file stops
    // early. Anything else yields empty text and so no setting.
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        text.resize(kSettingsReadLimit);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t count = ::read(file, text.data() + got, text.size() - got);
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        text.resize(got);
    }
    ::close(file);
    return noticeHostSetting(text);
}

std::optional<NoticeServer> configuredNoticeServer() {
    const char* environment = std::getenv(kVariable);
    // The settings file is read only when the variable is unset, so a set variable always wins.
    return chooseNoticeServer({environment ? std::optional<std::string>(environment) : std::nullopt,
                               environment ? std::nullopt : readUserNoticeSetting(), std::string(builtInNoticeHost())});
}
