// Qt's own dialogs speak Chinese whatever LANG says, and the file dialogs show each filter once
// while still applying its pattern.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "app/chinese_desktop.h"
#include "app/qt_ports.h"
#include "convert/conversion.h"
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTreeView>

using testing_support::TempDir;

namespace {

// The visible buttons' texts without their keyboard mnemonics ("打开(&O)" is "打开").
QStringList buttonTexts(const QWidget& dialog) {
    // Removes a trailing "(&X)" mnemonic or else each '&': "&Open" becomes "Open".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)$|&"));
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty()) texts << QString(button->text()).remove(mnemonic);
    return texts;
}

// What an open or save dialog shows: its filter entries, its buttons and the files it lists.
struct DialogSeen {
    QStringList filters;
    QStringList buttons;
    QStringList files;
};

// Relies on the non-native Qt dialog and its child names; without the combo, no filters are
// recorded.
DialogSeen look(QWidget& widget) {
    auto& dialog = static_cast<QFileDialog&>(widget);
    DialogSeen seen;
    const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; combo && i < combo->count(); ++i) seen.filters << combo->itemText(i);
    seen.buttons = buttonTexts(dialog);
    const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    // The folder is read in the background.
    (void)QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 3000);
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        seen.files << list->model()->index(row, 0, list->rootIndex()).data().toString();
    return seen;
}

}  // namespace

class ChineseDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> translator_;

private slots:
    void initTestCase() {
        // The user's locale is English: the program speaks Chinese all the same.
        qputenv("LANG", "en_US.UTF-8");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The translator is kept in a member so its translations stay installed for every test; a
        // failure here ends the whole run.
        translator_ = setUpChineseDesktop();
        QVERIFY2(translator_, "Qt's Chinese translations (qt6-translations-l10n) are not installed");
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    }

    void messageBoxButtonSaysOk() {
        QWidget parent;
        QtMessagePort messages(&parent);
        ModalAnswerer answerer;
        QStringList buttons;
        // The answer runs while the box is open, so its buttons are read before acceptMessageBox
        // closes it and showMessage returns.
        answerer.expect([&buttons](QWidget& box) {
            buttons = buttonTexts(box);
            acceptMessageBox(box);
        });
        messages.showMessage("转换结束", kDefaultMessageCaption);
        // Exactly one button, reading "确定", is expected.
        QCOMPARE(buttons, QStringList{QStringLiteral("确定")});
    }

    // Each file dialog of the program: its one filter entry, Chinese buttons, and only the files
    // that match the pattern listed.
    void fileDialogsShowTheirFilterOnceInChinese_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("matching");
        QTest::addColumn<int>("mode");
        // Each filter must appear as one entry: the torrent filter by its Chinese description, and
        // "*.txt|*.txt", whose description equals its pattern, as a single "*.txt".
        QTest::newRow("torrent, open") << qtNameFilter(kTorrentDialogFilter) << QStringLiteral("种子文件(*.torrent)")
                                       << QStringLiteral("a.torrent") << int(QFileDialog::AcceptOpen);
        QTest::newRow("txt, open") << qtNameFilter("*.txt|*.txt") << QStringLiteral("*.txt") << QStringLiteral("b.txt")
                                   << int(QFileDialog::AcceptOpen);
        QTest::newRow("txt, save") << qtNameFilter("*.txt|*.txt") << QStringLiteral("*.txt") << QStringLiteral("b.txt")
                                   << int(QFileDialog::AcceptSave);
    }
    void fileDialogsShowTheirFilterOnceInChinese() {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        QFETCH(QString, matching);
        QFETCH(int, mode);
        TempDir dir;
        // Both files exist so the filter is seen hiding the other; "d4:infodee" is a dictionary
        // with an empty "info".
        dir.write("a.torrent", "d4:infodee");
        dir.write("b.txt", "text");
        QWidget parent;
        const auto acceptMode = static_cast<QFileDialog::AcceptMode>(mode);
        QtFileDialogPort port(&parent, {acceptMode, {}, filter, {}});
        ModalAnswerer answerer;
        DialogSeen seen;
        answerer.expect([&](QWidget& dialog) {
            // The dialog is pointed at the temporary folder before anything is read.
            static_cast<QFileDialog&>(dialog).setDirectory(QString::fromStdString(dir.path().string()));
            seen = look(dialog);
            rejectDialog(dialog);
        });
        // Rejecting the dialog makes run return nothing.
        QVERIFY(!port.run());
        QCOMPARE(seen.filters, QStringList{shown});
        QVERIFY2(seen.buttons.contains(QStringLiteral("取消")), qPrintable(seen.buttons.join(' ')));
        QVERIFY2(seen.buttons.contains(acceptMode == QFileDialog::AcceptOpen ? QStringLiteral("打开")
                                                                             : QStringLiteral("保存")),
                 qPrintable(seen.buttons.join(' ')));
        // Only the one matching file may be listed.
        QCOMPARE(seen.files, QStringList{matching});
    }

    // The file list of the open and save dialogs in Detail view: a folder's type, sizes and dates in
    // Chinese, whatever the process's locale, and no column narrower than any of its texts.
    void fileListReadsInChineseAndWhole_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen) << qtNameFilter(kTorrentDialogFilter)
                              << QStringLiteral("一个名字相当长的种子文件.torrent");
        QTest::newRow("save") << int(QFileDialog::AcceptSave) << qtNameFilter("*.txt|*.txt")
                              << QStringLiteral("一个名字相当长的链接文件.txt");
    }
    void fileListReadsInChineseAndWhole() {
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        TempDir dir;
        dir.write("子目录/a.txt", "x");
        // 25900 bytes exceed a kibibyte, so the size column uses a larger unit than the one-byte
        // files.
        dir.write(file.toStdString(), std::string(25 * 1024 + 300, 'x'));
        dir.write("小.torrent", "d4:infodee");
        dir.write("小.txt", "x");
        const QString folder = QString::fromStdString(dir.path().string());
        const QDateTime modified(QDate(2026, 1, 5), QTime(9, 7));
        // Only files get the fixed time; the subfolder is skipped, and opening for writing lets
        // setFileTime work.
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile entry(folder + QLatin1Char('/') + name);
            QVERIFY(entry.open(QIODevice::ReadWrite) && entry.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QWidget parent;
        QtFileDialogPort port(&parent, {static_cast<QFileDialog::AcceptMode>(mode), {}, filter, {}});
        ModalAnswerer answerer;
        QStringList problems;
        QMap<QString, QStringList> rows;
        answerer.expect([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.setViewMode(QFileDialog::Detail);
            dialog.setDirectory(folder);
            const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            const QAbstractItemModel& model = *view->model();
            // The folder is read in the background, the details of its files after it.
            (void)QTest::qWaitFor([&] { return model.rowCount(view->rootIndex()) >= 3; }, 3000);
            QTest::qWait(300);
            const QFontMetrics metrics(view->font());
            // A column needs its text width plus this margin on both sides, and the name column
            // also its icon and one more margin; a visible column narrower than that cuts its
            // text.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
                QStringList cells;
                for (int column = 0; column < model.columnCount(view->rootIndex()); ++column) {
                    const QModelIndex index = model.index(row, column, view->rootIndex());
                    const QString text = index.data().toString();
                    cells << text;
                    const int icon = column == 0 ? view->iconSize().width() + margin : 0;
                    const int needed = metrics.horizontalAdvance(text) + icon + 2 * margin;
                    if (!view->isColumnHidden(column) && needed > view->columnWidth(column))
                        problems << QStringLiteral("\"%1\" needs %2 px in %3")
                                        .arg(text)
                                        .arg(needed)
                                        .arg(view->columnWidth(column));
                }
                // Rows are keyed by name; columns 1, 2 and 3 hold size, type and modification
                // time.
                rows[cells.value(0)] = cells;
            }
            // Columns must not be widened past what the screen can show.
            if (dialog.frameGeometry().width() > dialog.screen()->availableGeometry().width())
                problems << QStringLiteral("the dialog is wider than the screen");
            rejectDialog(dialog);
        });
        QVERIFY(!port.run());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        // A missing row gives an empty list, so its value() is empty and the comparison fails.
        QCOMPARE(rows.value(QStringLiteral("子目录")).value(2), QStringLiteral("文件夹"));
        QCOMPARE(rows.value(QStringLiteral("子目录")).value(1), QString());
        QCOMPARE(rows.value(file).value(1), chinese.formattedDataSize(25 * 1024 + 300));
        // The date follows the Chinese short format although LANG names English.
        QCOMPARE(rows.value(file).value(3), chinese.toString(modified, QLocale::ShortFormat));
        QVERIFY2(rows.value(file).value(3).startsWith(QStringLiteral("2026/1/5")),
                 qPrintable(rows.value(file).value(3)));
        const QString small =
            mode == int(QFileDialog::AcceptOpen) ? QStringLiteral("小.torrent") : QStringLiteral("小.txt");
        // Which small file is listed depends on the mode's filter; its one byte reads in "字节".
        QVERIFY2(rows.value(small).value(1).endsWith(QStringLiteral("字节")), qPrintable(rows.value(small).join(' ')));
    }

    void folderBrowserSpeaksChinese() {
        QWidget parent;
        QtFolderBrowserPort browser(&parent);
        ModalAnswerer answerer;
        QStringList buttons;
        answerer.expect([&buttons](QWidget& dialog) {
            buttons = buttonTexts(dialog);
            rejectDialog(dialog);
        });
        // Rejecting the browser yields an empty path, and its buttons must read "取消" and "选择".
        QVERIFY(browser.chooseFolder("请选择").empty());
        QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(' ')));
        QVERIFY2(buttons.contains(QStringLiteral("选择")), qPrintable(buttons.join(' ')));
    }
};

QTEST_MAIN(ChineseDialogsTest)
#include "chinese_dialogs_test.moc"
