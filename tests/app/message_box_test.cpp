// The program's message boxes show their whole title and text: wide enough for the title in a
// window manager's title bar, lines that do not fit the screen wrapped inside words, and the box
// itself within the screen.

#include "support/modal_answerer.h"

#include "app/chinese_desktop.h"
#include "app/message_box.h"
#include "app/qt_ports.h"

#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

namespace {

// openbox under Xvfb, as the desktop checks run it: its title font (rc.xml: sans, 8 points, bold),
// and what its Clearlooks title bar holds beside the title, measured on a screenshot: the window
// icon, the three buttons and their padding, 110 pixels.
int openboxTitleRoom(const QString& title) {
    QFont font(QStringLiteral("Sans"), 8, QFont::Bold);
    return QFontMetrics(font).horizontalAdvance(title) + 110;
}

QString longLink() {
    QString link = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=%E6%B5%8B%E8%AF%95");
    for (int i = 0; i < 12; ++i)
        link += QStringLiteral("&tr=udp%3A%2F%2Ftracker%1.example.org%3A1337%2Fannounce").arg(i);
    return link;
}

struct BoxSeen {
    QString title;
    QString text;       // the box's text, as Qt keeps it
    QString shownText;  // what its text box shows
    QSize size;
    QRect screen;
    int textWidth = 0;       // room for the text
    int longestLine = 0;     // the document's widest line, wrapped
    int textHeight = 0;      // the document's height
    int viewportHeight = 0;  // room for it
};

BoxSeen look(QWidget& widget) {
    BoxSeen seen;
    auto* box = qobject_cast<MessageBox*>(&widget);
    if (!box) return seen;
    const auto* text = box->findChild<QTextEdit*>();
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.shownText = text->toPlainText();
    seen.size = box->size();
    seen.screen = box->screen()->availableGeometry();
    seen.textWidth = text->viewport()->width();
    seen.longestLine = static_cast<int>(std::ceil(text->document()->idealWidth()));
    seen.textHeight = static_cast<int>(std::ceil(text->document()->size().height()));
    seen.viewportHeight = text->viewport()->height();
    return seen;
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> translator_;

private slots:
    void initTestCase() { translator_ = setUpChineseDesktop(); }

    void boxesShowTheirWholeTitleAndText_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");  // taller than the screen
        const QString info = QString::fromUtf8(kDefaultMessageCaption);
        QTest::newRow("no export password")
            << QStringLiteral("请填写密码") << QStringLiteral("请填写加密密码！") << false;
        QTest::newRow("no decryption password") << QStringLiteral("解密你也要告诉我密码啊！")
                                                << QStringLiteral("请在解密密码编辑框内填写解密密码") << false;
        QTest::newRow("copied") << info << QStringLiteral("复制完成！") << false;
        QTest::newRow("save failed, no file") << info << QStringLiteral("保存失败！\r\n") << false;
        QTest::newRow("full link") << info << QStringLiteral("链接复制成功！右键点击粘贴到需要的位置\r\n") + longLink()
                                   << false;
        QString skipped = QStringLiteral("转换完毕\r\n其中 200 个文件已跳过：");
        for (int i = 0; i < 200; ++i) skipped += QStringLiteral("\r\n/home/用户/种子/%1.torrent").arg(i);
        QTest::newRow("taller than the screen") << QStringLiteral("转换结束") << skipped << true;
    }
    void boxesShowTheirWholeTitleAndText() {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        QWidget parent;
        QtMessagePort messages(&parent);
        ModalAnswerer answerer;
        BoxSeen seen;
        answerer.expect([&seen](QWidget& box) {
            seen = look(box);
            acceptMessageBox(box);
        });
        messages.showMessage(text.toStdString(), caption.toStdString());
        QCOMPARE(seen.title, caption);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.shownText, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        qInfo("box %dx%d on %dx%d, text %dx%d in %dx%d", seen.size.width(), seen.size.height(), seen.screen.width(),
              seen.screen.height(), seen.longestLine, seen.textHeight, seen.textWidth, seen.viewportHeight);
        QVERIFY2(seen.size.width() >= openboxTitleRoom(caption),
                 qPrintable(QStringLiteral("%1 px for a title that needs %2")
                                .arg(seen.size.width())
                                .arg(openboxTitleRoom(caption))));
        QVERIFY(seen.size.width() <= seen.screen.width());
        QVERIFY(seen.size.height() <= seen.screen.height());
        QVERIFY2(seen.longestLine <= seen.textWidth, "a line is cut at the right");
        if (!scrolls)
            QVERIFY2(seen.textHeight <= seen.viewportHeight, "lines are cut at the bottom");
        else
            QVERIFY(seen.textHeight > seen.viewportHeight);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
