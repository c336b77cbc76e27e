#pragma once

// Where the start-up fetch goes, if anywhere. By default nowhere: the program then makes no
// network request, nor even a name lookup.

#include "notice/notice_and_banner.h"

#include <optional>
#include <string>
#include <string_view>

// The three places a notice host can come from, in the order they are looked at.
struct NoticeHostSources {
    std::optional<std::string> environment;  // BT2MAGNET_NOTICE_HOST, when set
    std::optional<std::string> userSetting;  // noticeHostSetting of the user's settings file
    std::string builtIn;                     // builtInNoticeHost()
};

// The first source that is set decides: the environment, the user's setting, the build. A value
// that is empty (or only blanks) switches the fetch off: no server.
std::optional<NoticeServer> chooseNoticeServer(const NoticeHostSources& sources);

// The host fixed at build time: the CMake cache variable BT2MAGNET_NOTICE_HOST, empty by default.
std::string_view builtInNoticeHost();

// The value of `host` in the `[notice]` section of a settings file's text (an INI file as Qt's
// QSettings writes it: `key=value` lines, `#` and `;` begin comments, blanks around keys and
// values do not count, a value may be put in double quotes); the last one counts. None when the
// text has none.
std::optional<std::string> noticeHostSetting(std::string_view settingsText);

// The user's settings file: bt2magnet/bt2magnet.conf in $XDG_CONFIG_HOME when that is an absolute
// path, else in ~/.config. Empty when neither that nor $HOME is set.
std::string userSettingsPath();

// The user's notice setting, read from userSettingsPath(): none when the file is missing, not a
// regular file or has no such setting. Only its first 64 KiB are read.
std::optional<std::string> readUserNoticeSetting();

// chooseNoticeServer over the environment, the user's settings file and the build. Reads the
// environment and a file: call it on the user-interface thread before the fetch starts.
std::optional<NoticeServer> configuredNoticeServer();
