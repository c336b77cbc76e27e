// The start-up notice and banner through the real main window: a loopback server plays the notice
// server, the fetch runs on its own thread, and the boxes are looked at once it has ended. Opening
// the click-through address is intercepted by URL handlers that only record.

#include "support/gui_fixture.h"
#include "support/loopback_server.h"
#include "support/scan_bomb.h"

#include "app/background_fetch.h"
#include "app/banner_box.h"
#include "notice/notice_banner_checks.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

using notice_testing::LoopbackServer;
using notice_testing::ScriptedResponse;

namespace {

using namespace std::string_literals;

const std::string kLink = "https://example.com/click?from=banner";

// A small real picture in a format the banner accepts.
std::string pictureBytes(const char* format = "BMP") {
    QImage image(24, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A BMP header that claims 30000 × 30000 pixels of 24 bits, and no pixel data.
std::string hugeBmpHeader() {
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    const std::uint32_t side = 30000;
    return "BM"s + le32(54 + side * side * 3) + le32(0) + le32(54) + le32(40) + le32(side) + le32(side) +
           "\x01\0\x18\0"s + le32(0) + le32(side * side * 3) + le32(2835) + le32(2835) + le32(0) + le32(0);
}

// Records every address handed to the system instead of opening it.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// The main window started against `server`, as the program starts it.
std::unique_ptr<TestProgram> startAgainst(const LoopbackServer& server) {
    // Replacing a variable that exists keeps the environment's array in place, so a fetch thread
    // of an earlier test that reads the environment is not disturbed.
    qputenv("BT2MAGNET_NOTICE_HOST", QByteArray::fromStdString(server.hostAndPort()));
    return std::make_unique<TestProgram>();
}

NoticeReceiver* receiverOf(TestProgram& program) { return program.window().findChild<NoticeReceiver*>(); }

}  // namespace

class NoticeBannerTest : public QObject {
    Q_OBJECT

    UrlRecorder recorder_;

    // Starts the program against `server` and waits until its fetch has ended.
    static std::unique_ptr<TestProgram> fetchFrom(const LoopbackServer& server) {
        auto program = startAgainst(server);
        const NoticeReceiver* receiver = receiverOf(*program);
        if (!receiver || !QTest::qWaitFor([receiver] { return receiver->fetchEnded(); }, 20000))
            qWarning("the fetch did not end");
        return program;
    }

private slots:
    void initTestCase() {
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "open");
    }

    void init() { recorder_.opened.clear(); }

    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void noticePage_data() {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // "公告" and "新版" in GBK, lines ending in CR LF.
        QTest::newRow("GBK text, two lines")
            << QByteArray("HTTP/1.0 200 OK") << QByteArray("\xB9\xAB\xB8\xE6 one\r\n\xD0\xC2\xB0\xE6 two")
            << QStringLiteral("公告 one\n新版 two");
        QTest::newRow("a zero byte cuts it")
            << QByteArray("HTTP/1.0 200 OK") << QByteArray("before\0after", 12) << QStringLiteral("before");
        QTest::newRow("an error page is shown too")
            << QByteArray("HTTP/1.0 404 Not Found") << QByteArray("<h1>404 Not Found</h1>")
            << QStringLiteral("<h1>404 Not Found</h1>");
        QTest::newRow("empty") << QByteArray("HTTP/1.0 200 OK") << QByteArray() << QString();
    }
    void noticePage() {
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        LoopbackServer server;
        server.serve("/ioohqq.html", ScriptedResponse::status(statusLine.toStdString(), body.toStdString()));
        const auto program = fetchFrom(server);
        const QPlainTextEdit& notice = *program->controls().notice;
        QCOMPARE(notice.toPlainText(), shown);
        QVERIFY(notice.textCursor().atEnd());
        // The banner page is asked for after the notice, whatever the notice was.
        QCOMPARE(server.requests().size(), std::size_t{2});
    }

    // Each form of the banner page, with the picture at A and the address B; then a double-click.
    void bannerPage_data() {
        QTest::addColumn<QString>("page");  // %1: the picture's address
        QTest::addColumn<bool>("pictureShown");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("opens");
        const QString link = QString::fromStdString(kLink);
        QTest::newRow("A CRLF B") << "%1\r\n" + link << true << link << true;
        QTest::newRow("A CRLF B CRLF") << "%1\r\n" + link + "\r\n" << true << link << true;
        QTest::newRow("one piece") << "%1" << false << QString() << false;
        QTest::newRow("three pieces") << "%1\r\n\r\n" + link << false << QString() << false;
        QTest::newRow("empty first piece") << "\r\n" + link << false << link << false;
        QTest::newRow("empty second piece") << "%1\r\n\r\n" << true << QString() << false;
    }
    void bannerPage() {
        QFETCH(QString, page);
        QFETCH(bool, pictureShown);
        QFETCH(QString, tag);
        QFETCH(bool, opens);
        LoopbackServer server;
        const std::string picture = pictureBytes();
        server.serve("/banner.bmp", ScriptedResponse::page(picture));
        page.replace(QStringLiteral("%1"), QString::fromStdString(server.url("/banner.bmp")));
        server.serve("/raze1.html", ScriptedResponse::page(page.toStdString()));
        const auto program = fetchFrom(server);
        BannerBox& banner = *program->controls().banner;
        QCOMPARE(banner.holdsPicture(), pictureShown);
        QCOMPARE(!banner.pixmap().isNull(), pictureShown);
        if (pictureShown) QCOMPARE(banner.pixmap().size(), QSize(24, 8));
        QVERIFY(banner.pictureBytes() == (pictureShown ? picture : std::string()));
        QCOMPARE(QString::fromStdString(banner.bannerLink()), tag);

        QTest::mouseDClick(&banner, Qt::LeftButton, {}, {20, 20});
        QCOMPARE(recorder_.opened, opens ? QList<QUrl>{QUrl(tag)} : QList<QUrl>{});
    }

    // Only a plain web address opens, whatever the server puts in the tag.
    void onlyWebLinksOpen_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a space inside") << "http://example.com/a b"
                                        << "";
        QTest::newRow("http, plain") << "http://example.com/page?x=1"
                                     << "http://example.com/page?x=1";
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/"
                                           << "https://example.com/";
        QTest::newRow("local file") << "file:///etc/passwd"
                                    << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        QTest::newRow("relative") << "/etc/passwd"
                                  << "";
        QTest::newRow("no scheme") << "example.com/page"
                                   << "";
        QTest::newRow("user info") << "http://user@example.com/"
                                   << "";
    }
    void onlyWebLinksOpen() {
        QFETCH(QString, tag);
        QFETCH(QString, opened);
        LoopbackServer server;
        server.serve("/banner.bmp", ScriptedResponse::page(pictureBytes()));
        server.serve("/raze1.html", ScriptedResponse::page(server.url("/banner.bmp") + "\r\n" + tag.toStdString()));
        const auto program = fetchFrom(server);
        BannerBox& banner = *program->controls().banner;
        QVERIFY(banner.holdsPicture());
        // Assistive technology reads the address the double-click opens, and no other.
        QCOMPARE(banner.accessibleDescription(), opened);
        QTest::mouseDClick(&banner, Qt::LeftButton, {}, {20, 20});
        QCOMPARE(recorder_.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    // What the box shows for the bytes it gets: the format named by the leading bytes decoded by
    // its own reader only, within the memory limit.
    void bannerPictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        const std::string png = pictureBytes("PNG");
        QTest::newRow("BMP") << QByteArray::fromStdString(pictureBytes("BMP")) << true;
        QTest::newRow("JPEG") << QByteArray::fromStdString(pictureBytes("JPEG")) << true;
        QTest::newRow("progressive JPEG, the scan bomb's picture") << QByteArray::fromStdString(scanBomb(0)) << true;
        QTest::newRow("GIF") << QByteArray(
                                    "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,"
                                    "\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                    43)
                             << true;
        QTest::newRow("icon") << QByteArray::fromStdString(pictureBytes("ICO")) << true;
        QTest::newRow("PNG, not accepted") << QByteArray::fromStdString(png) << false;
        QTest::newRow("PNG behind a BMP mark") << QByteArray::fromStdString("BM" + png) << false;
        QTest::newRow("a header claiming 30000 x 30000") << QByteArray::fromStdString(hugeBmpHeader()) << false;
        QTest::newRow("cut-off BMP") << QByteArray::fromStdString(pictureBytes("BMP").substr(0, 40)) << false;
        QTest::newRow("text") << QByteArray("<html>picture</html>") << false;
    }
    void bannerPictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        LoopbackServer server;
        server.serve("/picture", ScriptedResponse::page(bytes.toStdString()));
        server.serve("/raze1.html", ScriptedResponse::page(server.url("/picture") + "\r\n" + kLink));
        const auto program = fetchFrom(server);
        BannerBox& banner = *program->controls().banner;
        QCOMPARE(banner.holdsPicture(), shown);
        QCOMPARE(!banner.pixmap().isNull(), shown);
        QVERIFY(banner.pictureBytes() == bytes.toStdString());  // kept even when not shown
        QCOMPARE(QString::fromStdString(banner.bannerLink()), QString::fromStdString(kLink));
        QCOMPARE(banner.accessibleDescription(), shown ? QString::fromStdString(kLink) : QString());
        QTest::mouseDClick(&banner, Qt::LeftButton, {}, {20, 20});
        QCOMPARE(recorder_.opened.size(), shown ? 1 : 0);
    }

    // A JPEG of 100,000 scans: the fetch thread refuses it by its scan count before decoding, and
    // the window never waits for the fetch meanwhile: its timer keeps ticking throughout.
    void scanBombLeavesTheWindowFreeAndTheBannerEmpty() {
        const std::string bomb = scanBomb(100'000);
        QVERIFY(jpegOutline(bomb).scans > 100'000);
        LoopbackServer server;
        server.serve("/bomb.jpg", ScriptedResponse::page(bomb));
        server.serve("/raze1.html", ScriptedResponse::page(server.url("/bomb.jpg") + "\r\n" + kLink));

        int ticks = 0;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        timer.start(10);
        auto program = startAgainst(server);
        const NoticeReceiver* receiver = receiverOf(*program);
        QTRY_VERIFY_WITH_TIMEOUT(receiver->fetchEnded(), 20000);
        const int ticksAtEnd = ticks;
        QTRY_VERIFY(ticks >= ticksAtEnd + 5);
        // Decoding this picture takes minutes; a window that waited for it would miss every tick.
        QVERIFY2(longestGapMs < 5000, qPrintable(QStringLiteral("no tick for %1 ms").arg(longestGapMs)));

        BannerBox& banner = *program->controls().banner;
        QVERIFY(!banner.holdsPicture());
        QVERIFY(banner.pixmap().isNull());
        QVERIFY(banner.pictureBytes() == bomb);
        QCOMPARE(QString::fromStdString(banner.bannerLink()), QString::fromStdString(kLink));
        QVERIFY(banner.accessibleDescription().isEmpty());  // no picture: nothing to open
        QTest::mouseDClick(&banner, Qt::LeftButton, {}, {20, 20});
        QVERIFY(recorder_.opened.isEmpty());
    }

    // A server that says nothing, one that never ends its body and one that redirects to a local
    // file: the window keeps working and nothing of theirs shows.
    void misbehavingServersAreHarmless_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("stalled") << 0;
        QTest::newRow("endless chunked body") << 1;
        QTest::newRow("redirect to file://") << 2;
    }
    void misbehavingServersAreHarmless() {
        QFETCH(int, kind);
        LoopbackServer server;
        const ScriptedResponse responses[] = {ScriptedResponse::stall(std::chrono::minutes(5), "late"),
                                              ScriptedResponse::endlessChunked(),
                                              ScriptedResponse::redirect("file:///etc/passwd")};
        server.serve("/ioohqq.html", responses[kind]);
        server.serve("/raze1.html", ScriptedResponse::redirect("file:///etc/hostname"));
        auto program = startAgainst(server);

        // The user-interface thread runs on: a timer fires and a command works meanwhile.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        QTRY_VERIFY(ticks >= 5);
        QTRY_VERIFY(!server.requests().empty());
        QVERIFY(program->controls().notice->toPlainText().isEmpty());
        QVERIFY(!program->controls().banner->holdsPicture());

        if (kind == 0) {
            // Stalled: the window goes while the fetch waits; its updates are dropped.
            program.reset();
            return;
        }
        const NoticeReceiver* receiver = receiverOf(*program);
        QTRY_VERIFY_WITH_TIMEOUT(receiver->fetchEnded(), 20000);
        QVERIFY(program->controls().notice->toPlainText().isEmpty());
        QVERIFY(program->controls().banner->bannerLink().empty());
        QVERIFY(program->controls().banner->pictureBytes().empty());
    }

    // With no server at all the boxes stay empty and nothing is reported.
    void noServerLeavesTheBoxesEmpty() {
        auto server = std::make_unique<LoopbackServer>();
        const std::string host = server->hostAndPort();
        server.reset();
        qputenv("BT2MAGNET_NOTICE_HOST", QByteArray::fromStdString(host));
        TestProgram program;
        const NoticeReceiver* receiver = receiverOf(program);
        QTRY_VERIFY_WITH_TIMEOUT(receiver->fetchEnded(), 20000);
        QVERIFY(program.controls().notice->toPlainText().isEmpty());
        QVERIFY(!program.controls().banner->holdsPicture());
        QVERIFY(program.controls().banner->bannerLink().empty());
    }

    // The notice is appended after what the box holds, the caret moved to the end first.
    void noticeIsAppendedAtTheEnd() {
        LoopbackServer server;
        // Held back a moment, so that the box has its text first.
        server.serve("/ioohqq.html", ScriptedResponse::stall(std::chrono::milliseconds(500), "\xD0\xC2\r\nline"));
        auto program = startAgainst(server);
        QPlainTextEdit& notice = *program->controls().notice;
        notice.setPlainText(QStringLiteral("已有"));
        notice.moveCursor(QTextCursor::Start);
        QTRY_VERIFY_WITH_TIMEOUT(receiverOf(*program)->fetchEnded(), 20000);
        QCOMPARE(notice.toPlainText(), QStringLiteral("已有新\nline"));
        QVERIFY(notice.textCursor().atEnd());
    }

    // A notice longer than the box: at every scroll position each line shows whole or not at all,
    // and scrolled to the end the last line shows whole.
    void noticeLinesShowWhole() {
        LoopbackServer server;
        std::string page;
        for (int i = 1; i <= 12; ++i) page += "\xB9\xAB\xB8\xE6 " + std::to_string(i) + "\r\n";  // "公告 i"
        page += "last";
        server.serve("/ioohqq.html", ScriptedResponse::page(page));
        const auto program = fetchFrom(server);
        QPlainTextEdit& notice = *program->controls().notice;
        QScrollBar& scroll = *notice.verticalScrollBar();
        QVERIFY(scroll.maximum() > 0);
        const QRect view = notice.viewport()->rect();
        for (int position = scroll.minimum(); position <= scroll.maximum(); ++position) {
            scroll.setValue(position);
            QTextCursor line(notice.document());
            int whole = 0;
            do {
                const QRect caret = notice.cursorRect(line);
                QVERIFY2(view.contains(caret) || !view.intersects(caret),
                         qPrintable(QStringLiteral("at %1 a line is cut: %2,%3 in %4 high")
                                        .arg(position)
                                        .arg(caret.top())
                                        .arg(caret.bottom())
                                        .arg(view.height())));
                whole += view.contains(caret) ? 1 : 0;
            } while (line.movePosition(QTextCursor::Down));
            QVERIFY(whole >= 5);
        }
        QTextCursor end(notice.document());
        end.movePosition(QTextCursor::End);
        QVERIFY(view.contains(notice.cursorRect(end)));
    }
};

QTEST_MAIN(NoticeBannerTest)
#include "notice_banner_test.moc"
