// How the program ends: the clean-up runs exactly once on every way out; the exit box closes every
// window and ends the message loop even with another window open, a thread blocked or a batch
// running; closing the last window ends the loop; either way startProgram returns 0, neither waits
// for a notice fetch that a server holds up, and a way out held up past the deadline ends the
// process with 0 all the same. The ways out run in a child process: this program started again
// with "--child SCENARIO MARKER".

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

#include <algorithm>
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

// Never returns, like a fetch waiting for a server that does not answer.
void blockForever() {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

void startBlockedThread() { std::thread(blockForever).detach(); }

long shownWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::ranges::count_if(windows, [](const QWidget* window) { return window->isVisible(); });
}

void pressExitBox(MainWindow& window) { QTest::mouseClick(window.controls().strip, Qt::LeftButton, {}, {670, 20}); }

// Closes the only window or presses the exit box once a batch over many files is under way, from
// inside the batch's handling of events, and notes whether the batch stopped early. The tree is
// made and removed outside the way out, which has no time for 20000 files.
void endDuringBatch(MainWindow& window, const QTemporaryDir& tree, const char* marker, bool exitBox) {
    ModalAnswerer answerer;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([&tree](QWidget& browser) { acceptFileDialog(browser, tree.path()); });
    answerer.expect([marker](QWidget& box) {
        mark(marker, "completion box");
        acceptMessageBox(box);
    });
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (window.controls().linkTable->model()->rowCount() < 50) return;
        end.stop();
        if (exitBox)
            pressExitBox(window);
        else
            QTest::keyClick(&window, Qt::Key_Escape);
    });
    end.start(5);
    window.controls().batchButton->click();
    const int rows = window.controls().linkTable->model()->rowCount();
    mark(marker, std::string("batch stopped: ") + (rows >= 50 && rows < 20000 ? "early" : "late"));
}

int runChild(char** argv) {
    const std::string scenario = argv[2];
    const char* marker = argv[3];
    const QTemporaryDir tree;  // the batch scenarios' torrents
    StartHooks hooks;
    hooks.cleaningUp = [marker](const SharedState& state) { mark(marker, describe(state)); };
    if (scenario == "exit-box") {
        hooks.started = [marker](MainWindow& window, SecondaryWindows& windows, ProgramEnd&) {
            windows.showHelpWindow();
            startBlockedThread();
            QTimer::singleShot(50, &window, [&window, marker] {
                mark(marker, "pressing exit box");
                pressExitBox(window);
                mark(marker, "windows shown: " + std::to_string(shownWindows()));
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
                pressExitBox(window);
            });
        };
    } else if (scenario == "last-window-while-fetching") {
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(500, &window, [&window, marker] {
                mark(marker, "closing the window");
                window.close();
            });
        };
    } else if (scenario == "escape-during-batch" || scenario == "exit-box-during-batch") {
        // The batch stops below the way out: the handler unwinds on a whole window, then the loop ends.
        const bool exitBox = scenario == "exit-box-during-batch";
        for (int i = 0; i < 20000; ++i)  // long enough for several rounds of events
            std::ofstream(tree.filePath(QStringLiteral("t%1.torrent").arg(i)).toStdString()) << torrentBytes("n", i);
        hooks.started = [&tree, marker, exitBox](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(50, &window,
                               [&window, &tree, marker, exitBox] { endDuringBatch(window, tree, marker, exitBox); });
        };
    } else if (scenario == "exit-box-held-up") {
        // Something holds the main thread after the press: the deadline ends the process.
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(50, &window, [&window, marker] {
                mark(marker, "pressing exit box");
                pressExitBox(window);
                blockForever();
            });
        };
    } else if (scenario == "last-window-held-up") {
        // The clean-up, on the way out after the loop, never ends.
        hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
            QTimer::singleShot(50, &window, [&window, marker] {
                mark(marker, "closing the window");
                window.close();
            });
        };
        hooks.cleaningUp = [marker](const SharedState&) {
            mark(marker, "cleanup held up");
            blockForever();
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
    // The help window open and a thread blocked: every window goes at the press, and the loop ends.
    void exitBoxEndsWithAnotherWindowAndABlockedThread() {
        const ChildRun run = runScenario(QStringLiteral("exit-box"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.marker, QStringLiteral("pressing exit box\nwindows shown: 0\ncleanup font=10 root=\n"
                                            "startProgram returned 0\n"));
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
                                  << "pressing exit box\ncleanup font=10 root=\nstartProgram returned 0\n";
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

    void endingDuringABatch_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("escape") << "escape-during-batch";
        QTest::newRow("exit box") << "exit-box-during-batch";
    }
    void endingDuringABatch() {
        QFETCH(QString, scenario);
        const ChildRun run = runScenario(scenario);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        // No completion box; the clean-up once, with the batch's folder still to release.
        const QStringList lines = run.marker.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("batch stopped: early"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("cleanup font=10 root=/")), qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("startProgram returned 0"));
    }

    // A way out held up past the deadline: the process ends with 0 all the same, the rest of the
    // way out never done.
    void aHeldUpEndEndsAtTheDeadline_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("marker");
        QTest::newRow("exit box") << "exit-box-held-up"
                                  << "pressing exit box\n";
        QTest::newRow("last window") << "last-window-held-up"
                                     << "closing the window\ncleanup held up\n";
    }
    void aHeldUpEndEndsAtTheDeadline() {
        QFETCH(QString, scenario);
        QFETCH(QString, marker);
        const ChildRun run = runScenario(scenario);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.marker, marker);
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
