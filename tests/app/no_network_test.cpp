// Quiet unless asked: without a notice host the program makes no network traffic at all. The real
// start-up runs in a child process under strace, which logs every socket, connection, datagram
// and opened file; a start with a host shows that the log would catch the fetch.

#include "support/test_support.h"

#include "app/background_fetch.h"
#include "app/main_window.h"
#include "app/start_program.h"
#include "notice/notice_host.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstring>

using testing_support::TempDir;

namespace {

// What a name lookup or an internet connection leaves in the log: an internet socket, a
// connection or datagram to an internet address, or the resolver's files read.
const QRegularExpression kNetworkTrace(QStringLiteral(
    "socket\\(AF_INET6?,|sa_family=AF_INET6?|openat\\([^\"]*\"/etc/(hosts|resolv\\.conf|gai\\.conf|host\\.conf)\""));

}  // namespace

class NoNetworkTest : public QObject {
    Q_OBJECT

    QString strace_;

private slots:
    void initTestCase() {
        strace_ = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace_.isEmpty()) QSKIP("strace is not installed (scripts/install-deps installs it)");
        if (QProcess::execute(strace_, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) !=
            0)
            QSKIP("strace cannot trace here (ptrace not permitted)");
    }

    void startUp_data() {
        QTest::addColumn<QString>("variable");  // "<unset>": not set
        QTest::addColumn<QString>("settings");  // the user's settings file, "<none>": no file
        QTest::addColumn<bool>("traffic");
        if (builtInNoticeHost().empty())
            QTest::newRow("nothing configured") << "<unset>"
                                                << "<none>" << false;
        QTest::newRow("switched off in the settings") << "<unset>"
                                                      << "[notice]\nhost=\n"
                                                      << false;
        QTest::newRow("variable set and empty") << ""
                                                << "[notice]\nhost=localhost:1\n"
                                                << false;
        QTest::newRow("a host in the settings") << "<unset>"
                                                << "[notice]\nhost=localhost:1\n"
                                                << true;
        QTest::newRow("a host in the variable") << "localhost:1"
                                                << "<none>" << true;
    }
    void startUp() {
        QFETCH(QString, variable);
        QFETCH(QString, settings);
        QFETCH(bool, traffic);
        TempDir dir;
        if (settings != QStringLiteral("<none>")) dir.write("config/bt2magnet/bt2magnet.conf", settings.toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
        if (variable == QStringLiteral("<unset>"))
            environment.remove(QStringLiteral("BT2MAGNET_NOTICE_HOST"));
        else
            environment.insert(QStringLiteral("BT2MAGNET_NOTICE_HOST"), variable);
        const QString log = QString::fromStdString((dir.path() / "trace").string());
        QProcess child;
        // LeakSanitizer (the sanitizer build) cannot work under ptrace and would fail the child.
        const QString asanOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asanOptions + (asanOptions.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.start(strace_, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                              QStringLiteral("trace=socket,connect,sendto,sendmsg,openat"), QStringLiteral("-o"), log,
                              QCoreApplication::applicationFilePath(), QStringLiteral("--child")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList seen;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (kNetworkTrace.match(line).hasMatch()) seen << line;
        QVERIFY2(seen.isEmpty() != traffic, qPrintable(seen.join(QLatin1Char('\n'))));
    }
};

namespace {

// The child: the program as it starts; once its notice fetch is over, or at once when none
// started, it closes its window and so ends.
int runChild(char** argv) {
    StartHooks hooks;
    hooks.started = [](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&window] {
            const NoticeReceiver* receiver = window.findChild<NoticeReceiver*>();
            if (!receiver || receiver->fetchEnded()) window.close();
        });
        poll->start(10);
    };
    return startProgram(1, argv, hooks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0) return runChild(argv);
    QApplication application(argc, argv);
    NoNetworkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "no_network_test.moc"
