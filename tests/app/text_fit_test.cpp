// Texts that fit their controls: the Song face chosen for the program is the installed candidate
// whose metrics overflow the fixed-size controls least, the texts that still overflow are exactly
// the known ones (boxes narrower than their text in any face at 9 points), and the "=" rows of
// the help texts stay on one line.

#include "support/text_fit.h"
#include "support/gui_fixture.h"

#include "app/chinese_desktop.h"
#include "app/help_texts.h"
#include "app/ui_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <map>

namespace {

// Song and Ming faces that Debian packages, and the sans face the program used before.
const QStringList kCandidates = {
    QStringLiteral("AR PL UMing CN"),       // fonts-arphic-uming
    QStringLiteral("Noto Serif CJK SC"),    // fonts-noto-cjk
    QStringLiteral("AR PL SungtiL GB"),     // fonts-arphic-gbsn00lp
    QStringLiteral("AR PL Mingti2L Big5"),  // fonts-arphic-bsmi00lp
    QStringLiteral("cwTeXMing"),            // fonts-cwtex-ming
    QStringLiteral("WenQuanYi Micro Hei"),  // fonts-wqy-microhei
};

// The family that the program asks for after the Windows names of the Song face.
QString chosenFamily() { return chineseFontFamilies().at(2); }

struct Windows {
    TestProgram program;
    DecryptionWindow* decryption;
    HelpWindow* help;

    Windows() {
        program.windows.showDecryptionWindow();
        program.windows.showHelpWindow();
        decryption = program.windows.decryptionWindow();
        help = program.windows.helpWindow();
    }

    // Every control in `family` first, as if the program asked for it.
    void useFamily(const QString& family) {
        QFont font;
        QStringList families = chineseFontFamilies();
        families.prepend(family);
        font.setFamilies(families);
        font.setPointSize(9);
        for (QWidget* window :
             {static_cast<QWidget*>(&program.window()), static_cast<QWidget*>(decryption), static_cast<QWidget*>(help)})
            window->setFont(font);
        program.state.titleFont->faceName = family.toStdString();
    }

    std::vector<TextOverflow> measure() {
        return measureTextOverflows(program.window(), toQFont(*program.state.titleFont), *decryption, *help);
    }
};

QString describe(const std::vector<TextOverflow>& overflows) {
    QString text;
    for (const TextOverflow& o : overflows)
        text +=
            QStringLiteral("\n  %1 \"%2\": width +%3, height +%4").arg(o.control, o.text).arg(o.width).arg(o.height);
    return text;
}

// The characters of the measured texts that `family` alone has no glyph for: a face that leaves
// them to a fallback face is not a candidate.
QString missingIn(const QString& family, const std::vector<TextOverflow>& texts) {
    QFont font;
    font.setFamilies({family});
    font.setPointSize(9);
    const QRawFont raw = QRawFont::fromFont(font);
    QString missing;
    for (const TextOverflow& t : texts)
        for (const char32_t ch : t.text.toUcs4())
            if (ch != U' ' && !raw.supportsCharacter(ch) && !missing.contains(QString::fromUcs4(&ch, 1)))
                missing += QString::fromUcs4(&ch, 1);
    return missing;
}

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> translator_;

private slots:
    void initTestCase() { translator_ = setUpChineseDesktop(); }

    void chosenFaceOverflowsLeastOfTheInstalledCandidates() {
        QVERIFY2(QFontDatabase::hasFamily(chosenFamily()), qPrintable(chosenFamily() + " is not installed"));
        QCOMPARE(QFontInfo(controlFont()).family(), chosenFamily());
        std::map<QString, int> scores;
        for (const QString& family : kCandidates) {
            if (!QFontDatabase::hasFamily(family)) continue;
            Windows windows;
            windows.useFamily(family);
            const std::vector<TextOverflow> measured = windows.measure();
            if (const QString missing = missingIn(family, measured); !missing.isEmpty()) {
                qInfo("%s: lacks %lld of the characters, not a candidate", qPrintable(family), missing.size());
                continue;
            }
            scores[family] = totalOverflow(measured);
            qInfo("%s: %d px of overflow%s", qPrintable(family), scores[family],
                  qPrintable(describe(overflowing(measured))));
        }
        for (const auto& [family, score] : scores)
            QVERIFY2(scores.at(chosenFamily()) <= score, qPrintable(family + " fits better than the chosen face"));
    }

    // The boxes that are narrower (or lower) than their text at 9 points in the chosen face; any
    // other overflow is a fault.
    void onlyTheKnownTextsOverflow() {
        const std::map<QString, std::pair<int, int>> known = {
            // "关于" at y = 8 has 12 pixels down to "帮助" at y = 20; the face is 13 pixels high.
            {QStringLiteral("翎川BT转磁力链接工具/画板1 help box 关于"), {0, 1}},
            // Five full-width glyphs, 60 pixels, in 56 and 57 pixels.
            {QStringLiteral("翎川BT转磁力链接工具/标签1 加密密码："), {4, 0}},
            {QStringLiteral("翎川BT转换器解密窗口/标签2 解密密码："), {3, 0}},
        };
        Windows windows;
        const std::vector<TextOverflow> seen = overflowing(windows.measure());
        std::map<QString, std::pair<int, int>> measured;
        for (const TextOverflow& o : seen) measured[o.control + QLatin1Char(' ') + o.text] = {o.width, o.height};
        QVERIFY2(measured == known, qPrintable(QStringLiteral("overflowing now:") + describe(seen)));
    }

    void equalsRowsOfTheHelpTextsStayOnOneLine() {
        Windows windows;
        auto* tree = windows.help->findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        auto* text = windows.help->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
        const QRegularExpression equalsRow(QStringLiteral("^=+ *$"));
        int rows = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->setCurrentItem(*it);
            QCoreApplication::processEvents();
            for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
                if (!equalsRow.match(block.text()).hasMatch()) continue;
                ++rows;
                QVERIFY2(
                    block.layout()->lineCount() == 1,
                    qPrintable((*it)->text(0) + QStringLiteral(": a row of %1 \"=\" wraps").arg(block.text().size())));
            }
        }
        QVERIFY(rows > 0);
    }
};

QTEST_MAIN(TextFitTest)
#include "text_fit_test.moc"
