#include "app/file_dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Room left on the screen around the dialog for the window manager's frame.
constexpr int kFrameRoom = 16;

// The file list's sizes and dates in the program's locale (QLocale()), where the model writes
// them in the system's.
class ProgramLocaleColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == kDateColumn) return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        // Folders have no size, as in the model.
        if (!info.isFile()) return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(info.size());
    }
};

// Every column as wide as its widest text and its title; the dialog grows by what the columns
// need beyond the list's width, up to the screen's.
void fitColumns(QFileDialog& dialog, QTreeView& view) {
    QHeaderView& header = *view.header();
    // The tree view's measure of a column's cells, which it keeps protected.
    const QAbstractItemView& cells = view;
    for (int column = 0; column < header.count(); ++column)
        if (!header.isSectionHidden(column))
            header.resizeSection(column, std::max(cells.sizeHintForColumn(column), header.sectionSizeHint(column)));
    const int missing = header.length() - view.viewport()->width();
    if (missing <= 0) return;
    const int widest = dialog.screen()->availableGeometry().width() - 2 * kFrameRoom;
    dialog.resize(std::min(dialog.width() + missing, std::max(widest, dialog.width())), dialog.height());
}

}  // namespace

void prepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramLocaleColumns(&dialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !view) return;
    // The model reads a folder and the details of its files in the background: the columns are
    // fitted once each burst of changes has been shown.
    auto* fit = new QTimer(&dialog);
    fit->setSingleShot(true);
    fit->setInterval(0);
    QObject::connect(fit, &QTimer::timeout, &dialog, [&dialog, view] { fitColumns(dialog, *view); });
    const auto refit = [fit] { fit->start(); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, fit, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, fit, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, fit, refit);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, fit, refit);
}
