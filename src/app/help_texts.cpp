/*
 * Builds the help window's fixed topic texts, each a list of lines joined by CR LF, using small
 * padding helpers. Four topic texts are built once, on first use, and kept in function-local
 * statics. The about text is built from contact details, with a line only for each detail that is
 * set, and its built-in form is cached the same way. helpTopicText matches a tree item's text byte
 * by byte against the topic names and returns the matching text, or nullptr for an item with no
 * text of its own.
 */
#include "app/help_texts.h"

#include "app/contact_details.h"

#include "bt2magnet/version.h"

#include <vector>

namespace {

// Prefixes `indent` spaces, so indented(4, "PS") gives "    PS".
std::string indented(int indent, std::string_view content) {
    return std::string(static_cast<std::size_t>(indent), ' ').append(content);
}

std::string equalsRow(int count) { return std::string(static_cast<std::size_t>(count), '='); }

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Puts CR LF between lines but not after the last, so {"a", "b"} gives "a\r\nb" and an empty list
// gives an empty string. The first line is recognised by its address, so an equal line later in
// the list still gets its separator.
std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (&line != &lines.front()) text += "\r\n";
        text += line;
    }
    return text;
}

const std::string& makingLinksText() {
    static const std::string text = crlfLines({
        "",
        "如何制作磁力链接：",
        equalsRow(40),
        spaces(5),
        "方法一、点击“单个BT转换”按钮，选择将要转换的BT文件后，程序自动转换。",
        spaces(5),
        equalsRow(40),
        "",
        "方法二、批量BT转换点击“批量转换”按钮，选择BT文件所在的文件夹或磁盘后，程序自动搜索，"
        "所选文件夹或磁盘下的所有BT文件，进行自动转换！",
    });
    return text;
}

const std::string& encryptionText() {
    static const std::string text = crlfLines({
        "",
        "链接加密：（链接加密是本次更新时加入的功能。）",
        equalsRow(45),
        "功能：",
        indented(3, "加密磁力链接是为了更好的保护你的个人隐私"),
        "如果在将要的磁力链接数据中有敏感或涉及个人隐私文件，或视频时建议使用此功能！",
        spaces(3),
        equalsRow(46) + spaces(3),
        "使用方法：",
        indented(2,
                 "在批量导出转换完的磁力链接前，选中“为批量保存的链接整体加密”选择框，"
                 "并在“加密密码”编辑框内填入加密密码。最后右键单击“生成后的磁力链接表”"
                 "选择批量写出磁力链接。（生成后的磁力链接表  为 程序主界面下方的表格）"),
        equalsRow(43),
        indented(1, "PS："),
        indented(4, "加密磁力链接后请记住加密密码，以便以后解密时使用。（密码一旦丢失或忘记将无法找回）"),
        "",
        "提示：",
        indented(4, "解密时程序不提供密码正确或错误的判断！如果你提供错误的密码将直接导致解密后的文件错误或乱码！"),
        equalsRow(45),
        spaces(6),
    });
    return text;
}

const std::string& namesText() {
    static const std::string text = crlfLines({
        "",
        "",
        "保存时加入链接名称：",
        indented(4, "当打开此功能时，程序会在导出数据时，自动在每条链接前加入本链接的名称，方便以后查看和调用。"),
        equalsRow(34),
        "",
        "提示：",
        indented(4, "程序默认是不添加链接名称的。"),
        "",
        equalsRow(35),
        "",
        "PS：当加入名称后，名称会添加到每个磁力链接的前面并放在“[]”内。方便大家以后使用其它软件做批量处理。",
        "",
        "范例：[链接名称]链接",
        equalsRow(36),
    });
    return text;
}

const std::string& decryptionText() {
    static const std::string text = crlfLines({
        "",
        "解密数据：",
        "",
        "功能：",
        indented(4, "为已加密的磁力链接数据解密."),
        equalsRow(49),
        "",
        "方法：",
        indented(4,
                 "点击程序主界面的“解密数据”按钮，进入解密窗口后，选择将要解密的磁力链接数据"
                 "（TXT文本文件），在解密编辑框内输入解密密码。单击开始解密。"),
        "",
        equalsRow(50),
        spaces(1),
        "提示：",
        indented(4, "程序将会把解密的数据使用文本方式显示，而非表格方式显示。"),
        "",
        equalsRow(50),
        "",
        "PS :",
        indented(3, "右键单击解密后的数据可以复制全部数据到剪切板！"),
        "",
        equalsRow(51),
        "",
        spaces(6),
    });
    return text;
}

}  // namespace

// Built afresh on each call. The details are appended in a fixed order (home page, chat group,
// e-mail), each only when non-empty, so with none set the heading 联系方式： is followed directly by
// the row of equals signs.
std::string aboutText(const ContactDetails& contacts) {
    std::vector<std::string> lines = {
        "",
        "关于我们：",
        indented(
            3, "翎川BT磁力转换器（版本 " BT2MAGNET_VERSION "）由bt2magnet开源项目的开发者编写和维护，供大家自由使用。"),
        "",
        equalsRow(48),
        "联系方式：",
    };
    if (!contacts.homepage.empty()) lines.push_back(indented(4, "主页：").append(contacts.homepage));
    if (!contacts.chatGroup.empty()) lines.push_back(indented(4, "交流群：").append(contacts.chatGroup));
    if (!contacts.email.empty()) lines.push_back(indented(4, "电子邮件：").append(contacts.email));
    // The last, empty line makes crlfLines end this text with CR LF.
    lines.insert(lines.end(), {
                                  equalsRow(49),
                                  std::string("本次更新内容："),
                                  indented(4, "1、添加了批量保存到文件的功能以方便磁力链接的长期保存"),
                                  indented(4, "2、添加了磁力链接的加密功能，为了保护部分用户的隐私问题"),
                                  indented(4, "3、添加了批量导出时添加链接名称功能，方便用以后对链接的查找和管理。"),
                                  indented(4, "5、修改里已知的所有BUG"),
                                  equalsRow(50),
                                  indented(1, "PS："),
                                  indented(4, "你的支持是我们所有编程和开发者的动力！"),
                                  std::string(),
                              });
    return crlfLines(lines);
}

// Built once from the build's contact details; every later call returns the same string.
const std::string& aboutText() {
    static const std::string text = aboutText(builtInContactDetails());
    return text;
}

const std::string* helpTopicText(std::string_view itemText) {
    using namespace help_topics;
    if (itemText == kAbout) return &aboutText();
    if (itemText == kMakingLinks) return &makingLinksText();
    if (itemText == kEncryption) return &encryptionText();
    if (itemText == kNames) return &namesText();
    if (itemText == kDecryption) return &decryptionText();
    return nullptr;
}
