/*
 * Drives the main window through a scripted run chosen by name. "batch" queues a ModalAnswerer to
 * accept a message box, a file dialog for the folder and another message box in that order, then
 * presses the batch button, selects the first link row and opens the link menu over its third
 * column. "help" opens the help window. Unknown names return false.
 */
#include "app/scenario.h"

#include "app/main_window.h"
#include "app/modal_answerer.h"
#include "app/secondary_windows.h"

#include <QCursor>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

void batchThenMenu(const QString& folder, MainWindow& window) {
    // The expectations are queued before the click because the click opens the dialogs modally.
    auto* answerer = new ModalAnswerer(&window);
    answerer->expect([](QWidget& box) { acceptMessageBox(box); });
    answerer->expect([folder](QWidget& browser) { acceptFileDialog(browser, QDir(folder).absolutePath()); });
    answerer->expect([](QWidget& box) { acceptMessageBox(box); });
    window.controls().batchButton->click();

    QTableView& links = *window.controls().linkTable;
    // With no converted rows there is nothing to select or open a menu on.
    if (links.model()->rowCount() == 0) return;
    links.selectRow(0);
    const QRect row = links.visualRect(links.model()->index(0, 2));
    const QPoint pointer = links.viewport()->mapToGlobal(row.center());
    QCursor::setPos(pointer);
    window.showLinkMenu(pointer);
}

}  // namespace

bool runScenario(const QString& name, const QString& folder, MainWindow& window, SecondaryWindows& windows) {
    if (name == QLatin1String("batch")) {
        // After start-up: the message loop must be running for the dialogs.
        QTimer::singleShot(200, &window, [folder, &window] { batchThenMenu(folder, window); });
        return true;
    }
    if (name == QLatin1String("help")) {
        QTimer::singleShot(200, &window, [&windows] { windows.showHelpWindow(); });
        return true;
    }
    return false;
}
