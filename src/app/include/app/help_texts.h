#pragma once

// The help window's topics and their fixed texts: UTF-8, lines joined by CR LF.

#include <string>
#include <string_view>

// The item texts of the topic tree.
namespace help_topics {
inline constexpr std::string_view kAbout = "关于我们";
// The heading of the four topics below; it has no text of its own.
inline constexpr std::string_view kHelp = "使用帮助";
inline constexpr std::string_view kMakingLinks = "如何制作磁力链接";
inline constexpr std::string_view kEncryption = "链接加密与解密";
inline constexpr std::string_view kNames = "保存时加入链接名称";
inline constexpr std::string_view kDecryption = "解密数据";
}  // namespace help_topics

struct ContactDetails;

// Shown when the window opens and for "关于我们"; the only text that also ends with CR LF. Under
// "联系方式：" a line for each contact detail that is set: the home page, the chat group, the
// e-mail address. aboutText() holds the built-in details.
std::string aboutText(const ContactDetails& contacts);
const std::string& aboutText();

// The text for a tree item's text, compared byte by byte; nullptr for an item without a text
// of its own ("使用帮助"), whose selection leaves the shown text as it is.
const std::string* helpTopicText(std::string_view itemText);
