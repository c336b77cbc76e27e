/*
 * Checks how the notice server host is chosen. chooseNoticeServer picks among the environment, the
 * user setting and the built-in host, and noticeHostSetting reads a host from settings text.
 * userSettingsPath finds the settings file from XDG_CONFIG_HOME or HOME, and
 * configuredNoticeServer puts these together against a real file in a temporary folder.
 * EnvironmentScope changes environment variables for one case and restores them when it ends, so
 * cases do not leak into each other. An empty host at any level switches the fetch off, and this
 * is tested apart from an unset one.
 */
#include "notice/notice_host.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;
using Host = std::optional<std::string>;

// Sets (or, with no value, unsets) environment variables for a test and puts them back after it.
class EnvironmentScope {
public:
    // The old value is saved before the change, so a variable that was unset ends up unset again
    // rather than empty. The name pointer is kept, not copied, so it must stay valid until the
    // scope ends; every caller here passes a string literal.
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? Host(old) : std::nullopt});
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentScope() {
        // Restores in reverse order, so a variable set twice in one scope ends with the value it
        // had before the first set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->value)
                ::setenv(it->name, it->value->c_str(), 1);
            else
                ::unsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        Host value;
    };
    std::vector<Saved> saved_;
};

// Reduces a chosen server to its host, or none when no server was chosen, so the cases compare
// plain optionals.
Host hostOf(const std::optional<NoticeServer>& server) { return server ? Host(server->host) : std::nullopt; }

// Sources run from the environment to the user setting to the build. The first one that is not
// nullopt wins even when it is empty, and an empty or blank winner gives no server. An empty build
// host gives none, and blanks around a host are trimmed.
TEST(NoticeHost, TheFirstSourceThatIsSetDecidesAndAnEmptyOneSwitchesTheFetchOff) {
    struct Case {
        const char* what;
        NoticeHostSources sources;
        Host expected;
    };
    const Case cases[] = {
        {"nothing anywhere", {std::nullopt, std::nullopt, ""}, std::nullopt},
        {"the build's host", {std::nullopt, std::nullopt, "built.example:80"}, "built.example:80"},
        {"the user's host over the build's", {std::nullopt, "user.example", "built.example"}, "user.example"},
        {"the user switches the build's host off", {std::nullopt, "", "built.example"}, std::nullopt},
        {"the environment over both", {"env.example:8080", "user.example", "built.example"}, "env.example:8080"},
        {"the environment switches both off", {"", "user.example", "built.example"}, std::nullopt},
        {"blanks only count as empty", {std::nullopt, " \t", "built.example"}, std::nullopt},
        {"blanks around a host do not count", {" 127.0.0.1:8080 ", std::nullopt, ""}, "127.0.0.1:8080"},
    };
    for (const Case& c : cases) EXPECT_EQ(hostOf(chooseNoticeServer(c.sources)), c.expected) << c.what;
}

// Only a host key inside a [notice] section counts. Keys elsewhere, other key names, a bare key
// without =, and lines starting with # or ; are ignored. Spaces around key and value are stripped,
// as is a pair of quotes, and CR LF endings are accepted. An empty value comes back as an empty
// string, not none, so it can switch the fetch off, and when [notice] appears twice the later host
// wins.
TEST(NoticeHost, SettingIsTheHostOfTheNoticeSection) {
    struct Case {
        const char* text;
        Host expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"[notice]\nhost=notice.example:8080\n", "notice.example:8080"},
        {"[notice]\r\n  host = notice.example \r\n", "notice.example"},
        {"[notice]\nhost=\"notice.example\"\n", "notice.example"},
        {"[notice]\nhost=\n", ""},                // switched off
        {"host=notice.example\n", std::nullopt},  // outside any section
        {"[other]\nhost=notice.example\n", std::nullopt},
        {"[notice]\nhostname=notice.example\nhost\n", std::nullopt},
        {"[notice]\n# host=a.example\n; host=b.example\n", std::nullopt},
        {"[notice]\nhost=a.example\n[other]\nhost=b.example\n", "a.example"},
        {"[notice]\nhost=a.example\n[notice]\nhost=b.example", "b.example"},  // the last counts
    };
    for (const Case& c : cases) EXPECT_EQ(noticeHostSetting(c.text), c.expected) << c.text;
}

// XDG_CONFIG_HOME is used only when it is set, non-empty and absolute. Otherwise the path is built
// from HOME plus .config, and with neither usable it is empty.
TEST(NoticeHost, SettingsFileIsInTheUsersConfigurationFolder) {
    struct Case {
        Host xdgConfigHome;
        Host home;
        std::string expected;
    };
    const Case cases[] = {
        {"/xdg", "/home/u", "/xdg/bt2magnet/bt2magnet.conf"},
        {std::nullopt, "/home/u", "/home/u/.config/bt2magnet/bt2magnet.conf"},
        {"", "/home/u", "/home/u/.config/bt2magnet/bt2magnet.conf"},
        {"relative/xdg", "/home/u", "/home/u/.config/bt2magnet/bt2magnet.conf"},  // not absolute: not used
        {"/xdg", std::nullopt, "/xdg/bt2magnet/bt2magnet.conf"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // A fresh scope per case restores both variables before the next case sets them.
        EnvironmentScope environment;
        environment.set("XDG_CONFIG_HOME", c.xdgConfigHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(userSettingsPath(), c.expected) << c.xdgConfigHome.value_or("(unset)");
    }
}

// The whole way, from the environment and a real settings file.
TEST(NoticeHost, ConfiguredServerFromTheEnvironmentAndTheUsersFile) {
    // The no-configuration case expects whatever host the build carries, and none when that is
    // empty, so it holds either way.
    TempDir config;
    const std::string builtIn(builtInNoticeHost());
    struct Case {
        const char* what;
        Host environment;
        Host fileText;  // none: no file
        Host expected;
    };
    const Case cases[] = {
        {"no file, no variable: the build's", std::nullopt, std::nullopt,
         builtIn.empty() ? std::nullopt : Host(builtIn)},
        {"the file's host", std::nullopt, "[notice]\nhost=file.example:81\n", "file.example:81"},
        {"the file switches it off", std::nullopt, "[notice]\nhost=\n", std::nullopt},
        {"the variable over the file", "env.example", "[notice]\nhost=file.example\n", "env.example"},
        {"the variable set and empty", "", "[notice]\nhost=file.example\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string file = (config.path() / "bt2magnet" / "bt2magnet.conf").string();
        // The file is removed first so that a case without file text really has no file, rather
        // than the one the previous case wrote.
        std::remove(file.c_str());
        if (c.fileText) config.write("bt2magnet/bt2magnet.conf", *c.fileText);
        EnvironmentScope environment;
        environment.set("XDG_CONFIG_HOME", config.path().string());
        environment.set("BT2MAGNET_NOTICE_HOST", c.environment);
        EXPECT_EQ(hostOf(configuredNoticeServer()), c.expected) << c.what;
    }
}

// A FIFO in the file's place is not waited for: it holds no setting.
TEST(NoticeHost, SettingsFileThatIsNoRegularFileHoldsNoSetting) {
    TempDir config;
    std::filesystem::create_directories(config.path() / "bt2magnet");
    // ASSERT ends the test if the pipe cannot be made, since the check below would then only test
    // a missing file.
    ASSERT_EQ(::mkfifo((config.path() / "bt2magnet" / "bt2magnet.conf").c_str(), 0600), 0);
    EnvironmentScope environment;
    environment.set("XDG_CONFIG_HOME", config.path().string());
    EXPECT_EQ(readUserNoticeSetting(), std::nullopt);
}

}  // namespace
