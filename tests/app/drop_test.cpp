// Files and folders dropped on the main window convert as one batch, and the program started
// with paths converts them once its window is up.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "app/start_program.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <fstream>

using testing_support::TempDir;

namespace {

// Builds the QString form of a filesystem path from its narrow string, as the expected paths and
// cell texts are compared in that form.
QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Reads column 0 of every row, top to bottom, so one comparison checks both which files were
// converted and the order they were added in.
QStringList linkPaths(const TestProgram& program) {
    QStringList paths;
    const QTableView& links = *program.controls().linkTable;
    for (int row = 0; row < links.model()->rowCount(); ++row) paths << cellText(links, row, 0);
    return paths;
}

// a.torrent alone, and a folder with b.torrent and sub/c.torrent.
struct DropTree {
    // Each torrent gets its own name and number, so a row's name cell shows which file it came
    // from; sub/c.torrent sits one level deeper to check that a folder is searched recursively.
    DropTree() {
        dir.write("a.torrent", torrentBytes("甲", 1));
        dir.write("folder/b.torrent", torrentBytes("乙", 2));
        dir.write("folder/sub/c.torrent", torrentBytes("丙", 3));
    }
    // Absolute path of an entry below the tree's root, for building drops and expected table
    // cells.
    QString path(const char* relative) const { return qPath(dir.path() / relative); }
    TempDir dir;
};

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void filesAndFoldersConvertAsOneBatch() {
        TestProgram program;
        DropTree tree;
        // The answerer is set up before the drop so the completion box is answered when it
        // appears; the callback accepts it and keeps its text and caption for the checks below.
        ModalAnswerer answerer;
        MessageSeen box;
        answerer.expect([&box](QWidget& widget) { box = acceptMessageBox(widget); });
        // The web address is not a local file, so only the file and the folder count as dropped
        // items: two in the box text, while the folder expands to its two torrents, giving three
        // link rows.
        QVERIFY(drop(program.window(), {QUrl::fromLocalFile(tree.path("a.torrent")),
                                        QUrl(QStringLiteral("https://example.com/d.torrent")),
                                        QUrl::fromLocalFile(tree.path("folder"))}));
        // Retries until the one expected box has been answered; every check after this needs the
        // conversion to have ended.
        QTRY_COMPARE(answerer.pending(), 0u);
        QCOMPARE(box.text, QStringLiteral("拖放的 2 个项目已转换完毕"));
        QCOMPARE(box.caption, QStringLiteral("转换结束"));
        // The labels say the same, not the folder and the file seen last.
        QCOMPARE(program.controls().folderLabel->text(), QStringLiteral("拖放的 2 个项目已转换完毕"));
        // After a batch the file label is left empty rather than showing the last file converted.
        QCOMPARE(program.controls().fileLabel->text(), QString());
        // The loose file comes first, then the folder's own file, then the one in its sub folder.
        QCOMPARE(linkPaths(program), (QStringList{tree.path("a.torrent"), tree.path("folder/b.torrent"),
                                                  tree.path("folder/sub/c.torrent")}));
        // Row 1 is folder/b.torrent, and its name cell carries the name that DropTree wrote into
        // that file.
        QCOMPARE(cellText(*program.controls().linkTable, 1, 1), QStringLiteral("乙"));
        // The source list gains three rows, the same count as the converted files.
        QCOMPARE(program.controls().sourceList->model()->rowCount(), 3);
    }

    // A drop of one folder alone ends with the single-folder wording: the box puts CR LF between
    // the folder path and the words, the file label puts two spaces there, and only the folder's
    // two torrents are converted.
    void oneFolderEndsAsTheBatchCommand() {
        TestProgram program;
        DropTree tree;
        ModalAnswerer answerer;
        MessageSeen box;
        answerer.expect([&box](QWidget& widget) { box = acceptMessageBox(widget); });
        QVERIFY(drop(program.window(), {QUrl::fromLocalFile(tree.path("folder"))}));
        QTRY_COMPARE(answerer.pending(), 0u);
        QCOMPARE(box.text, tree.path("folder") + QStringLiteral("\r\n  路径下的所有BT文件转换完毕 "));
        QCOMPARE(box.caption, QStringLiteral("转换结束"));
        QCOMPARE(program.controls().fileLabel->text(),
                 tree.path("folder") + QStringLiteral("  路径下的所有BT文件转换完毕 "));
        QCOMPARE(linkPaths(program).size(), 2);
    }

    // drop returns false both for a list with no local file and for an empty list; the short wait
    // lets queued events run, so any conversion that started anyway would show up as table rows.
    void dropsWithoutLocalFilesAreRefused() {
        TestProgram program;
        QVERIFY(!drop(program.window(), {QUrl(QStringLiteral("https://example.com/d.torrent"))}));
        QVERIFY(!drop(program.window(), {}));
        QTest::qWait(20);
        QCOMPARE(program.controls().linkTable->model()->rowCount(), 0);
    }

    // bt2magnet-gui PATH...: the real start-up in a child process, which writes what it saw: the
    // end box (CR LF written as \r\n), the two labels and the paths of the link table. The words
    // say what was done, a missing file is named as one, and "--" makes what follows a path.
    void pathsOnTheCommandLineConvertAtStartUp_data() {
        QTest::addColumn<QStringList>("arguments");  // relative ones: within the tree
        // Lines with a colon are expected output with <tree> replaced by the child's root; the
        // others are table paths relative to that root.
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("a file and a folder")
            << QStringList{"a.torrent", "folder"}
            << QStringList{"box: 已转换 2 个项目", "label2: 已转换 2 个项目", "label3: ", "a.torrent",
                           "folder/b.torrent",     "folder/sub/c.torrent"};
        // The missing file still counts among the converted items (3 here), and the skip is
        // reported in the box and in the file label.
        QTest::newRow("a missing file among them")
            << QStringList{"a.torrent", "folder", "missing.torrent"}
            << QStringList{
                   "box: 已转换 3 个项目\\r\\n其中 1 个文件已跳过：\\r\\n文件不存在或无法读取（1 个）：\\r\\n"
                   "<tree>/missing.torrent",
                   "label2: 已转换 3 个项目",
                   "label3: 其中 1 个文件已跳过",
                   "a.torrent",
                   "folder/b.torrent",
                   "folder/sub/c.torrent"};
        // After "--", both "--help" and "-d.torrent" are paths: two items are counted, "--help"
        // does not exist and is skipped, and only "-d.torrent" yields a row.
        QTest::newRow("paths after --")
            << QStringList{"--", "--help", "-d.torrent"}
            << QStringList{
                   "box: 已转换 2 个项目\\r\\n其中 1 个文件已跳过：\\r\\n文件不存在或无法读取（1 个）：\\r\\n"
                   "<tree>/--help",
                   "label2: 已转换 2 个项目", "label3: 其中 1 个文件已跳过", "-d.torrent"};
    }
    void pathsOnTheCommandLineConvertAtStartUp() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, seen);
        DropTree tree;
        // A file whose name starts with a dash, needed by the "--" row.
        tree.dir.write("-d.torrent", torrentBytes("丁", 4));
        // As the child sees its working folder.
        const QString root = QFileInfo(qPath(tree.dir.path())).canonicalFilePath();
        // The child writes what it saw to this file; the parent reads it after the child exits.
        const QString marker = qPath(tree.dir.path() / "marker");
        QProcess child;
        // The working folder is the tree's root, so relative arguments name files in the tree.
        child.setWorkingDirectory(root);
        // Runs this same test binary; main sees "--child" with the marker and hands the rest to
        // runChild instead of running the test slots.
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--child"), marker} + arguments);
        // Allows up to 60 seconds, then requires a normal exit with code 0 before the marker is
        // read.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList expected;
        // Builds the expected lines, e.g. "a.torrent" becomes root + "/a.torrent", while "box:
        // ..." only has <tree> replaced.
        for (const QString& line : seen)
            expected << (line.contains(QLatin1Char(':')) ? QString(line).replace(QStringLiteral("<tree>"), root)
                                                         : root + QLatin1Char('/') + line);
        // SkipEmptyParts drops the empty piece after the final newline; "label3: " still counts as
        // a line because the label's prefix is never empty.
        QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }
};

namespace {

// The child: the program with the arguments after the marker as its own. It answers the
// completion box, notes it, the labels and the link table's paths, and closes the window.
int runChild(int argc, char** argv) {
    // main only gets here when argc is at least 3, so argv[2] exists; argv[0] stays first so the
    // program sees its own name followed by the paths.
    const std::string marker = argv[2];
    std::vector<char*> arguments = {argv[0]};
    for (int i = 3; i < argc; ++i) arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    // The answerer is created in the started hook and parented to the window, so it is deleted
    // together with the window.
    StartHooks hooks;
    hooks.started = [marker](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
        auto* answerer = new ModalAnswerer(&window);
        answerer->expect([marker, &window](QWidget& box) {
            const MessageSeen seen = acceptMessageBox(box);
            // Deferred through the event loop so the snapshot is taken after the box's answer has
            // returned.
            QTimer::singleShot(0, &window, [marker, &window, seen] {
                std::ofstream out(marker);
                // CR LF becomes the four visible characters \r\n, keeping the box text on one line
                // of the marker, which the parent splits on newlines.
                out << "box: "
                    << QString(seen.text).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")).toStdString()
                    << '\n';
                out << "label2: " << window.controls().folderLabel->text().toStdString() << '\n';
                out << "label3: " << window.controls().fileLabel->text().toStdString() << '\n';
                const QTableView& links = *window.controls().linkTable;
                for (int row = 0; row < links.model()->rowCount(); ++row)
                    out << cellText(links, row, 0).toStdString() << '\n';
                out.close();
                // The window is closed only after the marker is complete; the parent then waits
                // for the child to exit.
                window.close();
            });
        });
    };
    // The program runs with the trimmed argument list, so "--child" and the marker never reach it.
    return startProgram(count, arguments.data(), hooks);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs as the child only when "--child" is followed by at least a marker; any other command
    // line runs the test slots.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv);
    QApplication application(argc, argv);
    DropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "drop_test.moc"
