// How the program ends: the clean-up runs exactly once on every way out; the exit box ends the
// process at once with 0 even with another window open and a thread blocked; closing the last
// window ends the message loop and startProgram returns 0; neither waits for a notice fetch that
// a server holds up. The ways out run in a child process: this program started again with
// "--child SCENARIO MARKER".

#include "support/gui_fixture.h"
#include "support/loopback_server.h"

#include "app/program_end.h"
#include "app/start_program.h"
#include "app/title_strip.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Appends a line to the marker file at once, so that nothing is lost when the process ends.
void mark(const char* path, const std::string& line) {
    std::ofstream(path, std::ios::app) << line << '\n' << std::flush;
}

std::string describe(const SharedState& state) {
    return "cleanup font=" + std::to_string(state.titleFont ? state.titleFont->pointSize : -1) +
           " root=" + state.searchRootPath;
}

// A thread that never returns, like a fetch waiting for a server that does not answer.
void startBlockedThread() {
    std::thread([] {
        std::mutex mutex;
        std::condition_variable never;
        std::unique_lock lock(mutex);
        never.wait(lock, [] { return false; });
    }).detach();
}

int runChild(char** argv) {
    const std::string scenario = argv[2];
    const char* marker = argv[3];
    StartHooks hooks;
    hooks.cleaningUp = [marker](const SharedState& state) { mark(marker, describe(state)); };
    if (scenario == "exit-box") {
        hooks.started = [marker](MainWindow& window, SecondaryWindows& windows, ProgramEnd&) {
            windows.showHelpWindow();
            startBlockedThread();
            QTimer::singleShot(50, &window, [&window, marker] {
                mark(marker, "pressing exit box");
                QTest::mouseClick(window.controls().strip, Qt::LeftButton, {}, {670, 20});
                mark(marker, "still running after the exit box");
            });
        };
    } else if (scenario == "last-window") {
        hooks.started = [marker](MainWindow& window, SecondaryWindows& windows, ProgramEnd&) {
            windows.showHelpWindow();
            QTimer::singleShot(50, &window, [&window, &windows, marker] {
                // Escape goes to the active window: the help window came up last.
                window.activateWindow();
                if (!QTest::qWaitForWindowActive(&window)) mark(marker, "main window not active");
                QTest::keyClick(&window, Qt::Key_Escape);
                // The help window keeps the program running; the clean-up has not run yet.
                QTimer::singleShot(50, windows.helpWindow(), [&windows, marker] {
                    mark(marker, "main window closed");
                    windows.helpWindow()->close();
                });
            });
        };
    } else if (scenario == "exit-box-while-fetching") {
        // The notice server of the environment holds the fetch up for minutes.
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(500, &window, [&window, marker] {
                mark(marker, "pressing exit box");
                QTest::mouseClick(window.controls().strip, Qt::LeftButton, {}, {670, 20});
            });
        };
    } else if (scenario == "last-window-while-fetching") {
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(500, &window, [&window, marker] {
                mark(marker, "closing the window");
                window.close();
            });
        };
    } else if (scenario == "escape-during-batch") {
        // The only window closes while a batch runs below the click: the walk stops, the handler
        // unwinds on a whole window, then the loop ends.
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(50, &window, [&window, marker] {
                QTemporaryDir tree;
                for (int i = 0; i < 20000; ++i) {  // long enough for several rounds of events
                    std::ofstream(tree.filePath(QStringLiteral("t%1.torrent").arg(i)).toStdString())
                        << torrentBytes("n", i);
                }
                ModalAnswerer answerer;
                answerer.expect([](QWidget& box) { acceptMessageBox(box); });
                answerer.expect([&tree](QWidget& browser) { acceptFileDialog(browser, tree.path()); });
                answerer.expect([marker](QWidget& box) {
                    mark(marker, "completion box");
                    acceptMessageBox(box);
                });
                QTimer escape;
                QObject::connect(&escape, &QTimer::timeout, [&] {
                    if (window.controls().linkTable->model()->rowCount() < 50) return;
                    escape.stop();
                    QTest::keyClick(&window, Qt::Key_Escape);
                });
                escape.start(5);
                window.controls().batchButton->click();
                const int rows = window.controls().linkTable->model()->rowCount();
                mark(marker, std::string("batch stopped: ") + (rows >= 50 && rows < 20000 ? "early" : "late"));
            });
        };
    } else {
        return 99;
    }
    int childArgc = 1;
    const int code = startProgram(childArgc, argv, hooks);
    mark(marker, "startProgram returned " + std::to_string(code));
    return code;
}

struct ChildRun {
    int exitCode = -1;
    bool crashed = true;
    QString marker;
};

ChildRun runScenario(const QString& scenario, const std::string& noticeHost = {}) {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!noticeHost.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BT2MAGNET_NOTICE_HOST"), QString::fromStdString(noticeHost));
        child.setProcessEnvironment(environment);
    }
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), scenario, marker});
    ChildRun run;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.crashed = child.exitStatus() != QProcess::NormalExit;
    run.exitCode = child.exitCode();
    QFile file(marker);
    if (file.open(QIODevice::ReadOnly)) run.marker = QString::fromUtf8(file.readAll());
    return run;
}

}  // namespace

class ProgramEndTest : public QObject {
    Q_OBJECT

private slots:
    void exitBoxEndsAtOnceWithAnotherWindowAndABlockedThread() {
        const ChildRun run = runScenario(QStringLiteral("exit-box"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.marker, QStringLiteral("pressing exit box\ncleanup font=10 root=\n"));
    }

    void closingTheLastWindowEndsTheLoop() {
        const ChildRun run = runScenario(QStringLiteral("last-window"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.marker, QStringLiteral("main window closed\ncleanup font=10 root=\nstartProgram returned 0\n"));
    }

    // A notice server that answers nothing for minutes: both ways out end the program within the
    // child's time limit, with one clean-up, while the fetch is still waiting.
    void endingDoesNotWaitForTheFetch_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("marker");
        QTest::newRow("exit box") << "exit-box-while-fetching"
                                  << "pressing exit box\ncleanup font=10 root=\n";
        QTest::newRow("last window") << "last-window-while-fetching"
                                     << "closing the window\ncleanup font=10 root=\nstartProgram returned 0\n";
    }
    void endingDoesNotWaitForTheFetch() {
        QFETCH(QString, scenario);
        QFETCH(QString, marker);
        notice_testing::LoopbackServer server;
        server.serve("/ioohqq.html", notice_testing::ScriptedResponse::stall(std::chrono::minutes(5), "late"));
        const ChildRun run = runScenario(scenario, server.hostAndPort());
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.marker, marker);
        // The fetch was under way: the server had the request, and never answered it.
        const std::vector<std::string> requests = server.requests();
        QCOMPARE(requests.size(), std::size_t{1});
        QVERIFY(requests[0].starts_with("GET /ioohqq.html "));
    }

    void closingTheWindowDuringABatch() {
        const ChildRun run = runScenario(QStringLiteral("escape-during-batch"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        // No completion box; the clean-up once, with the batch's folder still to release.
        const QStringList lines = run.marker.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("batch stopped: early"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("cleanup font=10 root=/")), qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("startProgram returned 0"));
    }

    void cleanupRunsOnce() {
        int runs = 0;
        ProgramEnd end;
        end.registerCleanup([&runs] { ++runs; });
        end.runCleanup();
        end.runCleanup();
        QCOMPARE(runs, 1);
    }

    void titleFontAndItsRelease() {
        SharedState state;
        state.titleFont = createTitleFont();
        const FontSpec& font = *state.titleFont;
        QCOMPARE(font.angle, 0);
        QVERIFY(!font.bold && !font.italic && !font.underline && !font.strikeOut);
        QCOMPARE(font.pointSize, 9);
        QCOMPARE(font.faceName, std::string("宋体"));
        state.searchRootPath = "/some/folder";
        state.cipherFileBytes = std::string(100, '\x01');
        releaseSharedState(state);
        QVERIFY(!state.titleFont);
        QVERIFY(state.searchRootPath.empty() && state.searchRootPath.capacity() <= 15);
        QVERIFY(state.cipherFileBytes.empty() && state.cipherFileBytes.capacity() <= 15);
        releaseSharedState(state);  // nothing left to release: harmless
    }

    // The title font is 9 points until the window is created, then 10.
    void titleFontGrowsWhenTheWindowIsCreated() {
        SharedState state;
        state.titleFont = createTitleFont();
        SecondaryWindows windows(state);
        MainWindow window({state, windows, [] {}});
        QCOMPARE(state.titleFont->pointSize, 9);
        initMainWindow(window, state);
        QCOMPARE(state.titleFont->pointSize, 10);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return runChild(argv);
    QApplication application(argc, argv);
    ProgramEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "program_end_test.moc"
