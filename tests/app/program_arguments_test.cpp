// The desktop program's command line: what it takes as paths, and the answers it gives on the
// terminal without opening a window: help, version and usage errors, with no display at all.
// The paths it converts at start-up are drop_test's.

#include "app/program_arguments.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <string>
#include <vector>

namespace {

using Action = ProgramArguments::Action;

// Builds an argv the way main gets it, with the program's name first. All strings are stored
// before any pointer is taken, because pushing into `texts` afterwards could reallocate it and
// leave the `c_str()` pointers dangling; `texts` outlives the parse call.
ProgramArguments parse(const QStringList& arguments) {
    std::vector<std::string> texts = {"bt2magnet-gui"};
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    std::vector<const char*> argv;
    for (const std::string& text : texts) argv.push_back(text.c_str());
    return parseProgramArguments(static_cast<int>(argv.size()), argv.data());
}

// Converts the parsed paths to a QStringList so QCOMPARE can print both lists when they differ.
QStringList pathsOf(const ProgramArguments& parsed) {
    QStringList paths;
    for (const std::string& path : parsed.paths) paths << QString::fromStdString(path);
    return paths;
}

// The outcome of one child run. An exit code of -1 stands for a timeout or a crash, which can
// never match the expected 0 or 2.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program as from a terminal without a display: no X, no Wayland, no platform chosen.
Run runWithoutDisplay(const QString& program, const QStringList& arguments) {
    // Starts from the real environment and removes only the variables that would let Qt find or
    // pick a display, so a window attempt fails instead of showing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    // On a 30-second timeout the default Run is returned: exit code -1 and empty output.
    if (!process.waitForFinished(30000)) return run;
    // A crash reports NormalExit as false, so it is mapped to -1 rather than trusting whatever
    // exitCode() holds.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Only the first line of the help; the help rows compare the output by this prefix.
const QString kUsageStart = QStringLiteral("用法：bt2magnet-gui [选项] [--] [路径...]\n");

}  // namespace

class ProgramArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void parsing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("unknown");
        // The actions are stored as ints because the QTest column is typed int; `parsing` casts
        // the parsed action the same way before comparing.
        const int run = int(Action::run), help = int(Action::help), version = int(Action::version),
                  usageError = int(Action::usageError);
        QTest::newRow("nothing") << QStringList{} << run << QStringList{} << "";
        QTest::newRow("paths") << QStringList{"a.torrent", "/b c/", "-"} << run
                               << QStringList{"a.torrent", "/b c/", "-"} << "";
        QTest::newRow("--help") << QStringList{"a.torrent", "--help"} << help << QStringList{"a.torrent"} << "";
        QTest::newRow("--version") << QStringList{"--version"} << version << QStringList{} << "";
        QTest::newRow("help over version") << QStringList{"--version", "--help"} << help << QStringList{} << "";
        // An unknown option does not stop the scan: later arguments are still collected as paths.
        QTest::newRow("unknown long") << QStringList{"--bogus", "a"} << usageError << QStringList{"a"} << "--bogus";
        QTest::newRow("unknown short") << QStringList{"-x"} << usageError << QStringList{} << "-x";
        // `-platform` is rejected like any other option, and the word after it is taken as a path.
        QTest::newRow("Qt's own options are none of ours")
            << QStringList{"-platform", "offscreen"} << usageError << QStringList{"offscreen"} << "-platform";
        // An unknown option outranks --help, even when --help comes first.
        QTest::newRow("unknown over help")
            << QStringList{"--help", "--nope"} << usageError << QStringList{} << "--nope";
        // With two unknown options, only the first one is recorded.
        QTest::newRow("the first unknown is named") << QStringList{"-a", "-b"} << usageError << QStringList{} << "-a";
        // Everything after the first `--` is a path, including options and a second `--`.
        QTest::newRow("-- ends the options")
            << QStringList{"a", "--", "--help", "-x", "--"} << run << QStringList{"a", "--help", "-x", "--"} << "";
        QTest::newRow("options after -- are paths")
            << QStringList{"--version", "--", "--bogus"} << version << QStringList{"--bogus"} << "";
    }
    void parsing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, paths);
        QFETCH(QString, unknown);
        const ProgramArguments parsed = parse(arguments);
        QCOMPARE(int(parsed.action), action);
        QCOMPARE(pathsOf(parsed), paths);
        QCOMPARE(QString::fromStdString(parsed.unknownOption), unknown);
    }

    // The real program, started as from a terminal with no display to open a window on.
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // For the help rows this column is a prefix of stdout; for every other row it is the whole
        // of stdout.
        QTest::addColumn<QString>("outStart");  // the whole of it for --version
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("bt2magnet-gui 2.0.0\n");
        const QString usageLine = QStringLiteral("用法：bt2magnet-gui [--help] [--version] [--] [路径...]\n");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << kUsageStart << "";
        QTest::newRow("--help with paths") << QStringList{"a.torrent", "--help"} << 0 << kUsageStart << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        // A usage error exits with 2, writes nothing to stdout, and puts the message and the short
        // usage line on stderr.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << QStringLiteral("bt2magnet-gui：未知选项：--bogus\n") + usageLine;
        QTest::newRow("unknown before a path")
            << QStringList{"-x", "a.torrent"} << 2 << "" << QStringLiteral("bt2magnet-gui：未知选项：-x\n") + usageLine;
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outStart);
        QFETCH(QString, err);
        const Run run = runWithoutDisplay(QStringLiteral(BT2MAGNET_GUI_PROGRAM), arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, err);
        // Help rows are recognised by their leading word. Only their start is compared because the
        // rest of the help is long; helpNamesTheOptions checks its content.
        if (outStart.startsWith(QStringLiteral("用法")))
            QVERIFY2(run.out.startsWith(outStart), qPrintable(run.out));
        else
            QCOMPARE(run.out, outStart);
    }

    // The help names every option and what a path is.
    void helpNamesTheOptions() {
        const Run run = runWithoutDisplay(QStringLiteral(BT2MAGNET_GUI_PROGRAM), {QStringLiteral("--help")});
        // Each word is also the failure message, so a failing run names the missing word.
        for (const char* word : {"--help", "--version", "--", "*.torrent"})
            QVERIFY2(run.out.contains(QString::fromUtf8(word)), word);
    }

    // One version everywhere: both programs and the desktop program's AppStream metainfo give the
    // project's version.
    void everythingGivesTheProjectVersion() {
        // The program paths and the metainfo path come from macros that expand to string literals.
        QCOMPARE(runWithoutDisplay(QStringLiteral(BT2MAGNET_CLI_PROGRAM), {QStringLiteral("--version")}).out,
                 QStringLiteral("bt2magnet 2.0.0\n"));
        QCOMPARE(runWithoutDisplay(QStringLiteral(BT2MAGNET_GUI_PROGRAM), {QStringLiteral("--version")}).out,
                 QStringLiteral("bt2magnet-gui 2.0.0\n"));
        QFile metainfo(QStringLiteral(BT2MAGNET_METAINFO));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        // Only the release tag's start is matched, so other attributes and release entries in the
        // file do not matter.
        QVERIFY(QString::fromUtf8(metainfo.readAll()).contains(QStringLiteral("<release version=\"2.0.0\"")));
    }
};

// A guiless main creates no QApplication, so this test process itself needs no display either.
QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "program_arguments_test.moc"
