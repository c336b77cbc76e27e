/*
 * The main window builds a borderless, fixed-size form and connects its controls to the conversion
 * and link-file commands through ports. The constructor makes the dragger first, because
 * createControls hands *dragger_ to the title strip. It then makes the table models over the
 * controls, and takes either the dialogs it is given or its own Qt ones. Last come the ports that
 * wrap the controls and the two command sets that hold references to all of these. Both conversion
 * commands go through runConversion, which refuses to start while one is running. closeEvent sets
 * closing_, which the event pump reports so that a running batch stops at its next file;
 * initMainWindow finishes the set-up after construction.
 */
#include "app/main_window.h"

#include "app/background_fetch.h"
#include "app/contact_details.h"
#include "app/focus_outline.h"
#include "app/notice_box.h"
#include "app/program_icon.h"
#include "app/result_table_model.h"
#include "app/result_table_view.h"
#include "app/secondary_windows.h"
#include "app/shared_state.h"
#include "app/title_strip.h"
#include "app/ui_colours.h"
#include "app/ui_fonts.h"
#include "app/window_drag.h"
#include "app/window_place.h"
#include "convert/full_link.h"
#include "torrent/torrent_facts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("翎川BT转磁力链接工具");
const QString kSaveDialogTitle = QStringLiteral("请选择磁力链接保持位置");

// Gives a colour reference in style-sheet form, reading red from the low byte. For example,
// colours::strip 13408048 (0xCC9730) gives "rgb(48, 151, 204)".
QString rgb(std::uint32_t reference) {
    const QColor colour = colourFromReference(reference);
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A control at its place in the form (left, top, width, height relative to its parent).
template <typename Widget, typename... Args>
Widget* placed(QWidget* parent, QRect place, Args&&... args) {
    // The parent goes last, after the control's own arguments; the parent takes ownership, so the
    // control is deleted with it.
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setGeometry(place);
    return widget;
}

// Without a filled background the label shows the window's colour behind it.
QLabel* transparentLabel(QWidget* parent, QRect place, const QString& text = {}) {
    auto* label = placed<QLabel>(parent, place, text);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

// The focus shows as a dotted outline in the title text's black; the colours stay as they are.
const QString kFocusOutline = QStringLiteral("1px dotted rgb(0, 0, 0)");

// The button kind of the title strip: its own background and text colours when normal, under
// the pointer and with the focus.
void styleButton(QPushButton& button, std::uint32_t activeText) {
    // Under the pointer or with the focus only the text takes activeText. The decrypt button
    // passes the highlight, so it turns red while the others stay green. A disabled button greys
    // both its text and its border.
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; }"
                                        "QPushButton:hover, QPushButton:focus { color: %4; }"
                                        "QPushButton:focus { border: %5; }"
                                        "QPushButton:disabled { color: %6; border-color: %6; }")
                             .arg(rgb(colours::strip), rgb(colours::buttonText), rgb(colours::white), rgb(activeText),
                                  kFocusOutline, rgb(colours::disabledText)));
}

void styleCheckBox(QCheckBox& box) {
    // The transparent border keeps room for the dotted focus border, so taking the focus does not
    // shift the box's contents.
    box.setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; border: 1px solid transparent; }"
                                     "QCheckBox:focus { border: %2; }")
                          .arg(rgb(colours::strip), kFocusOutline));
}

// The link table's rows that are selected, in no particular order.
std::vector<int> selectedRows(const QTableView& view) {
    // Each selection range adds its rows from top to bottom. A view without a selection model
    // gives an empty list.
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = view.selectionModel())
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    return rows;
}

// The local files and folders of a drop, in its order; anything else (web addresses) is no item.
QStringList localPaths(const QMimeData& data) {
    // An empty result is what makes dragEnterEvent and dropEvent refuse the drop.
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool opensMenu(const QKeyEvent& key) {
    // Only the Menu key with no modifier, or Shift+F10, opens the menu; the same keys with other
    // modifiers do not.
    return (key.key() == Qt::Key_Menu && key.modifiers() == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace

// The real dialogs, made only when the caller passes none. ports() hands out references into this
// object, so qtDialogs_ must outlive every use of dialogs_.
struct MainWindow::QtDialogs {
    explicit QtDialogs(QWidget* window)
        : openDialog(window, {QFileDialog::AcceptOpen, {}, qtNameFilter(kTorrentDialogFilter), {}}),
          saveDialog(window,
                     {QFileDialog::AcceptSave, kSaveDialogTitle, qtNameFilter("*.txt|*.txt"), QStringLiteral("txt")}),
          folderBrowser(window),
          messages(window) {}
    Dialogs ports() { return {openDialog, saveDialog, folderBrowser, messages, clipboard}; }

    QtFileDialogPort openDialog;
    QtFileDialogPort saveDialog;
    QtFolderBrowserPort folderBrowser;
    QtMessagePort messages;
    QtClipboardPort clipboard;
};

// conversion_ and linkCommands_ hold references to tables_, the dialog ports and the control
// ports. Those must therefore be built before them, as this list builds them.
MainWindow::MainWindow(Services services, std::optional<Dialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      services_(std::move(services)),
      dragger_(new WindowDragger(*this)),
      controls_(createControls()),
      sourceModel_(new ResultTableModel(tables_.sources, sourceListColumns(), this)),
      linkModel_(new ResultTableModel(tables_.links, linkTableColumns(), this)),
      qtDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>(this)),
      dialogs_(dialogs ? *dialogs : qtDialogs_->ports()),
      folderLabelPort_(*controls_.folderLabel),
      fileLabelPort_(*controls_.fileLabel),
      namesCheckBoxPort_(*controls_.namesCheckBox),
      encryptCheckBoxPort_(*controls_.encryptCheckBox),
      passwordPort_(*controls_.passwordEdit),
      events_([this] { return closing_; }),
      conversion_{tables_,
                  dialogs_.openDialog,
                  dialogs_.folderBrowser,
                  dialogs_.messages,
                  folderLabelPort_,
                  fileLabelPort_,
                  events_,
                  services_.state.searchRootPath},
      linkCommands_{tables_.links,
                    [this] { return selectedLinkRow(); },
                    dialogs_.clipboard,
                    dialogs_.messages,
                    dialogs_.saveDialog,
                    namesCheckBoxPort_,
                    encryptCheckBoxPort_,
                    passwordPort_,
                    [this](int row) { return fullLinkOfRow(tables_.links, row); },
                    [](const FileLocation& at) { return readTorrentFacts(at, FileKinds::regular).ok(); }} {
    setWindowTitle(kCaption);
    setWindowIcon(programIcon());
    setFont(controlFont());
    // The size is fixed before placing, since the opening place is worked out from size().
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    placeOnPrimaryScreen(*this, size());
    sourceModel_->setUpView(*controls_.sourceList);
    linkModel_->setUpView(*controls_.linkTable);
    setAcceptDrops(true);
    // Presses on the bare background, the banner and the password label move the window as a
    // caption bar would.
    dragger_->watch(*this);
    dragger_->watch(*controls_.banner);
    dragger_->watch(*controls_.passwordLabel);
    connectCommands();
}

MainWindow::~MainWindow() = default;

// The strip is made 680 wide here; styleMainWindow later stretches it to the window's width. The
// buttons, check boxes and password controls are children of the strip, so their places are
// relative to it.
MainWindow::Controls MainWindow::createControls() {
    Controls c{};
    c.strip = placed<TitleStrip>(this, {1, 0, 680, 56}, services_.state, *dragger_);
    c.singleButton = placed<QPushButton>(c.strip, {7, 28, 72, 24}, QStringLiteral("单个BT转换"));
    c.batchButton = placed<QPushButton>(c.strip, {85, 28, 72, 24}, QStringLiteral("批量转换"));
    c.decryptButton = placed<QPushButton>(c.strip, {163, 28, 62, 24}, QStringLiteral("解密数据"));
    c.encryptCheckBox = placed<QCheckBox>(c.strip, {230, 16, 168, 16}, QStringLiteral("为将要保存的链接整体加密"));
    c.namesCheckBox = placed<QCheckBox>(c.strip, {230, 35, 157, 16}, QStringLiteral("批量保存时添加链接名称"));
    c.passwordLabel = placed<QLabel>(c.strip, {406, 16, 56, 16}, QStringLiteral("加密密码："));
    c.passwordEdit = placed<FocusOutlined<QLineEdit>>(c.strip, {464, 16, 102, 16});
    c.banner = placed<BannerBox>(this, {3, 56, 333, 88});
    c.notice = placed<FocusOutlined<NoticeBox>>(this, {341, 56, 344, 88});
    c.folderLabel = transparentLabel(this, {5, 146, 675, 16});
    c.fileLabel = transparentLabel(this, {5, 162, 675, 16});
    c.sourceList = placed<ResultTableView>(this, {5, 180, 672, 132});
    c.arrowLabel = transparentLabel(this, {219, 315, 192, 16}, QStringLiteral("↓↓↓转换后的磁力链接地址↓↓↓"));
    c.linkTable = placed<ResultTableView>(this, {5, 332, 672, 132});
    c.thanksLabel = transparentLabel(this, {8, 384, 120, 16});

    c.banner->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.banner->setLineWidth(1);
    c.banner->setAlignment(Qt::AlignCenter);
    c.notice->setReadOnly(true);
    c.notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.notice->setLineWidth(1);
    // The scroll bar always shows, so the text area's width does not change as the notice grows.
    c.notice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read-only until encryption is ticked, the box then shows no cursor: its focus shows on the
    // border (FocusOutlined).
    c.passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(122, 122, 122); padding: 0px; }"));
    // A right click then raises customContextMenuRequested, which connectCommands turns into the
    // link menu.
    c.linkTable->setContextMenuPolicy(Qt::CustomContextMenu);

    // Names for assistive technology where a control shows none of its own; the password box is
    // named by its label, the title strip's boxes by their texts.
    c.passwordLabel->setBuddy(c.passwordEdit);
    c.banner->setAccessibleName(QStringLiteral("横幅"));
    c.notice->setAccessibleName(QStringLiteral("公告"));
    c.sourceList->setAccessibleName(QStringLiteral("本地BT文件列表"));
    c.linkTable->setAccessibleName(QStringLiteral("磁力链接列表"));
    // Assistive technology lists controls in their stacking order: the boxes come after the strip's
    // other controls, left to right, as they are seen.
    c.strip->boxButton(TitleStrip::Box::help).raise();
    c.strip->boxButton(TitleStrip::Box::exit).raise();

    // Keyboard: Enter clicks a focused button as Space does; Tab goes through the commands, the
    // export options, the title strip's two boxes and the two tables, and leaves the tables by Tab
    // rather than moving in them.
    for (QPushButton* button : {c.singleButton, c.batchButton, c.decryptButton}) button->setAutoDefault(true);
    // Clicking still focuses the notice so that its text can be selected, but Tab passes it by.
    c.notice->setFocusPolicy(Qt::ClickFocus);
    c.sourceList->setTabKeyNavigation(false);
    c.linkTable->setTabKeyNavigation(false);
    QWidget* const order[] = {c.singleButton,
                              c.batchButton,
                              c.decryptButton,
                              c.encryptCheckBox,
                              c.namesCheckBox,
                              c.passwordEdit,
                              &c.strip->boxButton(TitleStrip::Box::help),
                              &c.strip->boxButton(TitleStrip::Box::exit),
                              c.sourceList,
                              c.linkTable};
    // Links each control to the next one in order, from the single-file button to the link table.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    return c;
}

// The filters route three kinds of events to eventFilter: focus entering the password box, key
// presses on the link table and mouse presses on its viewport.
void MainWindow::connectCommands() {
    const Controls& c = controls_;
    connect(c.singleButton, &QPushButton::clicked, this,
            [this] { runConversion([this] { convertSingleTorrent(conversion_); }); });
    connect(c.batchButton, &QPushButton::clicked, this,
            [this] { runConversion([this] { convertTorrentFolder(conversion_); }); });
    connect(c.decryptButton, &QPushButton::clicked, this, [this] { services_.windows.showDecryptionWindow(); });
    // Every click on the encryption box, ticking or unticking it, clears the export password.
    connect(c.encryptCheckBox, &QCheckBox::clicked, this, [this] { clearExportPassword(linkCommands_); });
    c.passwordEdit->installEventFilter(this);
    c.linkTable->installEventFilter(this);
    c.linkTable->viewport()->installEventFilter(this);
    connect(c.linkTable, &QTableView::customContextMenuRequested, this,
            [this](QPoint pos) { showLinkMenu(controls_.linkTable->viewport()->mapToGlobal(pos)); });
    connect(c.strip, &TitleStrip::exitBoxPressed, this, [this] { services_.endProgram(); });
    connect(c.strip, &TitleStrip::helpBoxPressed, this, [this] { services_.windows.showHelpWindow(); });
}

void MainWindow::styleMainWindow() {
    const Controls& c = controls_;
    QPalette background = palette();
    background.setColor(QPalette::Window, colourFromReference(colours::windowBackground));
    setPalette(background);
    setAutoFillBackground(true);

    styleCheckBox(*c.encryptCheckBox);
    styleCheckBox(*c.namesCheckBox);
    c.passwordLabel->setStyleSheet(QStringLiteral("QLabel { background-color: %1; }").arg(rgb(colours::strip)));
    styleButton(*c.singleButton, colours::buttonText);
    styleButton(*c.batchButton, colours::buttonText);
    styleButton(*c.decryptButton, colours::highlight);

    QPalette notice = c.notice->palette();
    notice.setColor(QPalette::Base, colourFromReference(colours::white));
    notice.setColor(QPalette::Text, colourFromReference(colours::buttonText));
    c.notice->setPalette(notice);

    c.strip->setGeometry(0, 0, width(), 56);
    c.thanksLabel->setGeometry(c.thanksLabel->x(), height() - 20, width(), c.thanksLabel->height());
    c.thanksLabel->setText(thanksLine(builtInContactDetails()));
}

// Gives the lowest top row over all selection ranges, or -1 when nothing is selected. For example,
// with rows 5 to 7 and 2 to 3 selected it gives 2.
int MainWindow::selectedLinkRow() const {
    const QItemSelectionModel* selection = controls_.linkTable->selectionModel();
    if (!selection || !selection->hasSelection()) return -1;
    int first = -1;
    for (const QItemSelectionRange& range : selection->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

void MainWindow::showLinkMenu(QPoint globalPos) {
    // With no row selected no menu opens, so every entry always has a current row to act on.
    if (selectedLinkRow() == -1) return;
    QMenu menu(QStringLiteral("当前链接"), this);
    const QAction* copyOne = menu.addAction(QStringLiteral("复制当前链接"));
    const QAction* copyAll = menu.addAction(QStringLiteral("复制全部链接"));
    const QAction* exportAll = menu.addAction(QStringLiteral("导出全部链接到文件"));
    menu.addSeparator();
    const QAction* copyFull = menu.addAction(QStringLiteral("复制当前完整链接（含名称与Tracker）"));
    // The menu opens 3 pixels right of and below the point. Escape or a click outside it leaves
    // chosen null, which matches no entry, so nothing runs.
    const QAction* chosen = menu.exec(globalPos + QPoint(3, 3));
    if (chosen == copyOne)
        copyCurrentLink(linkCommands_);
    else if (chosen == copyAll)
        copyAllLinks(linkCommands_);
    else if (chosen == exportAll)
        exportAllLinks(linkCommands_);
    else if (chosen == copyFull)
        copyCurrentFullLink(linkCommands_);
}

// Used from the keyboard: the row is first scrolled into view, then the menu opens at the
// bottom-left corner of its first cell.
void MainWindow::showLinkMenuAtSelection() {
    const int row = selectedLinkRow();
    if (row == -1) return;
    QTableView& links = *controls_.linkTable;
    links.scrollTo(links.model()->index(row, 0));
    const QRect cell = links.visualRect(links.model()->index(row, 0));
    showLinkMenu(links.viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom())));
}

// Returns false and runs nothing while a command is running; the event pump can deliver a click or
// a drop during a command. Both conversion buttons stay disabled throughout.
bool MainWindow::runConversion(const std::function<void()>& command) {
    if (converting_) return false;
    converting_ = true;
    QPushButton* const buttons[] = {controls_.singleButton, controls_.batchButton};
    // Disabling the button with the focus moves the focus on: it comes back when the command ends.
    QWidget* const focused = focusWidget();
    for (QPushButton* button : buttons) button->setEnabled(false);
    command();
    for (QPushButton* button : buttons) button->setEnabled(true);
    // The focus is given back only when it was on one of these two buttons before the command.
    if (std::ranges::find(buttons, focused) != std::end(buttons)) focused->setFocus();
    converting_ = false;
    return true;
}

// Each path is made absolute against the current directory and cleaned before it becomes
// file-system bytes. For example, "a/../b.torrent" in /home/u becomes /home/u/b.torrent.
bool MainWindow::convertItems(const QStringList& paths, ItemsFrom from) {
    std::vector<std::string> items;
    for (const QString& path : paths)
        items.push_back(fileSystemBytes(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    // The lambda may take items by reference, since runConversion calls it before returning.
    return runConversion([this, &items, from] { convertNamedItems(conversion_, items, from); });
}

// Refusing here during a conversion shows the user at once that a drop would not be taken.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!converting_ && !localPaths(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = localPaths(*event->mimeData());
    // Checked again at the drop, since a conversion may have started after the drag entered.
    if (converting_ || paths.isEmpty()) return;
    event->acceptProposedAction();
    // The batch runs after the drop has ended, so that the dragging program is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { convertItems(paths, ItemsFrom::drop); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window itself lives on until the message loop has ended, so that a batch conversion
    // running below this event unwinds on a whole window; it only stops at its next file.
    closing_ = true;
    QWidget::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Escape reaches the window when the control with the focus has no use for it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Returning true swallows the event. Everything else goes on to the default handling.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The password box's input mode is set again each time it gains the focus.
    if (watched == controls_.passwordEdit && event->type() == QEvent::FocusIn) setPasswordInputMode(linkCommands_);
    if (watched == controls_.linkTable && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The view would copy the current cell; here the links of the selected rows are wanted.
        if (key->matches(QKeySequence::Copy)) {
            copySelectedLinks(linkCommands_, selectedRows(*controls_.linkTable));
            return true;
        }
        if (opensMenu(*key)) {
            showLinkMenuAtSelection();
            return true;
        }
    }
    // A right click below the rows keeps the selection, so that the menu still opens there.
    if (watched == controls_.linkTable->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is swallowed only for the right button on a point outside any row; a left
        // click there still clears the selection as usual.
        if (mouse->button() == Qt::RightButton && !controls_.linkTable->indexAt(mouse->position().toPoint()).isValid())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With an empty chat group only the thanks text is shown. Otherwise the group follows after 14
// spaces, decoded from UTF-8.
QString thanksLine(const ContactDetails& contacts) {
    QString line = QStringLiteral("感谢使用翎川BT转磁力链接工具");
    if (!contacts.chatGroup.empty())
        line += QString(14, u' ') + QStringLiteral("欢迎加入影视交流群：") +
                QString::fromUtf8(contacts.chatGroup.data(), static_cast<qsizetype>(contacts.chatGroup.size()));
    return line;
}

// The order matters here. The window is styled first, then the title font is raised from its
// starting 9 points to 10, and only then does the notice fetch start for this window.
void initMainWindow(MainWindow& window, SharedState& state) {
    window.styleMainWindow();
    state.titleFont->pointSize = 10;
    startNoticeFetch(window);
}
