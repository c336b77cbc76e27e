#include "demo/scenario.h"

#include "app/decryption_window.h"
#include "app/main_window.h"
#include "app/secondary_windows.h"
#include "support/modal_answerer.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString kSamplePassword = QStringLiteral("样例密码");

// Converts every torrent below `folder` by the batch command, answering its three boxes.
void convertFolder(const QString& folder, MainWindow& window) {
    ModalAnswerer answerer;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([folder](QWidget& browser) { acceptFileDialog(browser, QDir(folder).absolutePath()); });
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    window.controls().batchButton->click();
}

// The global position of the link table's first row, where a right click would open the menu.
QPoint firstRowPoint(const MainWindow& window) {
    const QTableView& links = *window.controls().linkTable;
    return links.viewport()->mapToGlobal(links.visualRect(links.model()->index(0, 2)).center());
}

void batchThenMenu(const QString& folder, MainWindow& window) {
    // Left open for the picture: the answerer goes with the window.
    auto* answerer = new ModalAnswerer(&window);
    answerer->expect([](QWidget& box) { acceptMessageBox(box); });
    answerer->expect([folder](QWidget& browser) { acceptFileDialog(browser, QDir(folder).absolutePath()); });
    answerer->expect([](QWidget& box) { acceptMessageBox(box); });
    window.controls().batchButton->click();

    QTableView& links = *window.controls().linkTable;
    if (links.model()->rowCount() == 0) return;
    links.selectRow(0);
    const QPoint pointer = firstRowPoint(window);
    QCursor::setPos(pointer);
    window.showLinkMenu(pointer);
}

// Exports the links of `folder` with their names, encrypted, into a file, then reads it back in the
// decryption window.
void exportThenDecrypt(const QString& folder, MainWindow& window, SecondaryWindows& windows) {
    convertFolder(folder, window);
    const MainWindow::Controls& c = window.controls();
    if (c.linkTable->model()->rowCount() == 0) return;
    c.namesCheckBox->click();
    c.encryptCheckBox->click();
    c.passwordEdit->setText(kSamplePassword);
    c.linkTable->selectRow(0);

    // The bytes are read when the file is chosen: the file may go with the scenario.
    QTemporaryDir exportFolder;
    const QString exported = exportFolder.filePath(QStringLiteral("links.txt"));
    ModalAnswerer answerer;
    answerer.expect([](QWidget& menu) { chooseMenuItem(menu, QStringLiteral("导出全部链接到文件")); });
    answerer.expect([exported](QWidget& dialog) { acceptFileDialog(dialog, exported); });
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    window.showLinkMenu(firstRowPoint(window));

    c.decryptButton->click();
    DecryptionWindow* decryption = windows.decryptionWindow();
    if (!decryption) return;
    answerer.expect([exported](QWidget& dialog) { acceptFileDialog(dialog, exported); });
    const DecryptionWindow::Controls controls = decryption->controls();
    controls.chooseButton->click();
    controls.passwordEdit->setText(kSamplePassword);
    controls.decryptButton->click();
}

// Converts every torrent below `folder` and selects the first link, for a command of the link menu.
bool convertAndSelect(const QString& folder, MainWindow& window) {
    convertFolder(folder, window);
    QTableView& links = *window.controls().linkTable;
    if (links.model()->rowCount() == 0) return false;
    links.selectRow(0);
    return true;
}

// Runs an item of the link menu; `then` answers what it opens, and the last box it opens stays.
void linkMenuCommand(MainWindow& window, const QString& item, ModalAnswerer::Handler then = {}) {
    auto* answerer = new ModalAnswerer(&window);
    answerer->expect([item](QWidget& menu) { chooseMenuItem(menu, item); });
    if (then) answerer->expect(std::move(then));
    window.showLinkMenu(firstRowPoint(window));
}

// The boxes and dialogs of the commands, each left open for the picture.
void openBox(const QString& name, const QString& folder, MainWindow& window, SecondaryWindows& windows) {
    if (name == QLatin1String("box-open-dialog")) {
        auto* answerer = new ModalAnswerer(&window);
        answerer->expect([folder](QWidget& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) files->setDirectory(QDir(folder).absolutePath());
        });
        window.controls().singleButton->click();
        return;
    }
    if (name.startsWith(QLatin1String("box-decryption"))) {
        window.controls().decryptButton->click();
        DecryptionWindow* decryption = windows.decryptionWindow();
        if (!decryption) return;
        if (name == QLatin1String("box-decryption-copied")) {
            decryption->controls().decryptedText->setPlainText(QStringLiteral("magnet:?xt=urn:btih:"));
            if (auto* menu = decryption->findChild<QMenu*>(); menu && !menu->actions().isEmpty())
                menu->actions().constFirst()->trigger();
        } else {
            decryption->controls().decryptButton->click();
        }
        return;
    }
    if (!convertAndSelect(folder, window)) return;
    if (name == QLatin1String("box-full-link"))
        linkMenuCommand(window, QStringLiteral("复制当前完整链接（含名称与Tracker）"));
    if (name == QLatin1String("box-save-failed"))
        linkMenuCommand(window, QStringLiteral("导出全部链接到文件"), [](QWidget& dialog) { rejectDialog(dialog); });
    if (name == QLatin1String("box-no-password")) {
        window.controls().encryptCheckBox->click();
        linkMenuCommand(window, QStringLiteral("导出全部链接到文件"), [](QWidget& dialog) {
            acceptFileDialog(dialog, QDir::temp().filePath(QStringLiteral("links.txt")));
        });
    }
}

const QStringList kBoxScenarios = {
    QStringLiteral("box-open-dialog"),       QStringLiteral("box-decryption-no-password"),
    QStringLiteral("box-decryption-copied"), QStringLiteral("box-full-link"),
    QStringLiteral("box-save-failed"),       QStringLiteral("box-no-password")};

}  // namespace

bool isScenario(const QString& name) {
    return name == QLatin1String("batch") || name == QLatin1String("help") || name == QLatin1String("decrypt") ||
           name == QLatin1String("notice") || kBoxScenarios.contains(name);
}

void runScenario(const QString& name, const QString& folder, MainWindow& window, SecondaryWindows& windows) {
    // After start-up: the message loop must be running for the dialogs.
    if (name == QLatin1String("batch")) {
        QTimer::singleShot(200, &window, [folder, &window] { batchThenMenu(folder, window); });
    }
    if (name == QLatin1String("help")) {
        QTimer::singleShot(200, &window, [&windows] { windows.showHelpWindow(); });
    }
    if (name == QLatin1String("decrypt")) {
        QTimer::singleShot(200, &window, [folder, &window, &windows] { exportThenDecrypt(folder, window, windows); });
    }
    if (kBoxScenarios.contains(name)) {
        QTimer::singleShot(200, &window, [name, folder, &window, &windows] { openBox(name, folder, window, windows); });
    }
    // "notice": the notice and banner come from the server in BT2MAGNET_NOTICE_HOST at every start.
}
