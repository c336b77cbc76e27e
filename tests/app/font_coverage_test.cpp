// Every Chinese text of the main window renders with real glyphs: the fonts that the window asks
// for resolve to a face that has every character (no missing-glyph boxes).

#include "support/gui_fixture.h"

#include "app/ui_fonts.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRawFont>
#include <QTableView>
#include <QTest>

namespace {

// Texts drawn by hand or shown in boxes and menus, besides those the widgets carry.
const QStringList kOtherTexts = {
    QStringLiteral("翎川BT转磁力链接工具 V2.0"),
    QStringLiteral("EST退出关于帮助"),
    QStringLiteral("当前链接复制当前链接复制全部链接导出全部链接到文件"),
    QStringLiteral("信息：转换结束请填写密码请填写加密密码！请选择磁力链接保持位置种子文件(*.torrent)"),
    QStringLiteral("如果种子较多，或文件夹文件较多，搜索时间可能会减慢。请耐心等待一小会！"),
    QStringLiteral("请选择BT文件搜在的磁盘或文件夹。软件会自动搜索并转换所有BT文件！"),
    QStringLiteral("正在搜索目录： 正在转换BT：  路径下的所有目录搜索完毕  路径下的所有BT文件转换完毕 "),
    QStringLiteral("链接复制成功！右键点击粘贴到需要的位置本次共复制链接 3  条磁力链接成功保存到文件保存失败！"),
};

// Works on code points (toUcs4), so a character outside the basic plane is checked and reported as
// one; plain spaces are never reported.
QString missingCharacters(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    QString missing;
    for (const char32_t ch : text.toUcs4()) {
        if (ch == U' ') continue;
        // A character counts as missing if either the raw font or the font metrics lack it, so
        // both have to agree that it is covered.
        if (!raw.supportsCharacter(ch) || !metrics.inFontUcs4(ch)) missing += QString::fromUcs4(&ch, 1);
    }
    return missing;
}

}  // namespace

class FontCoverageTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextHasItsGlyphs() {
        TestProgram program;
        QStringList texts = kOtherTexts;
        // Adds the texts that the window's labels, buttons and table headers carry at run time to
        // the fixed list.
        for (const QLabel* label : program.window().findChildren<QLabel*>()) texts << label->text();
        for (const QAbstractButton* button : program.window().findChildren<QAbstractButton*>()) texts << button->text();
        for (const QTableView* view : program.window().findChildren<QTableView*>())
            for (int column = 0; column < view->model()->columnCount(); ++column)
                texts << view->model()->headerData(column, Qt::Horizontal).toString();

        // The folder label's font, the shared control font and the title font; each is checked
        // against every gathered text.
        const QFont fonts[] = {program.controls().folderLabel->font(), controlFont(),
                               toQFont(*program.state.titleFont)};
        for (const QFont& font : fonts) {
            const QString family = QFontInfo(font).family();
            for (const QString& text : texts) {
                const QString missing = missingCharacters(font, text);
                // The failure names the family the font resolved to and each missing character, so
                // a fallback to a different face shows up in the message.
                QVERIFY2(missing.isEmpty(), qPrintable(family + QStringLiteral(" lacks ") + missing));
            }
        }
    }
};

QTEST_MAIN(FontCoverageTest)
#include "font_coverage_test.moc"
