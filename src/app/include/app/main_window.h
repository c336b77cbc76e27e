#pragma once

// The borderless main window: the drawn title strip with the command buttons and export options,
// the banner and notice boxes, the two progress labels and the two result tables, wired to the
// conversion and link commands of the core through the Qt ports.

#include "app/banner_box.h"
#include "app/qt_ports.h"
#include "convert/conversion.h"
#include "linkfile/link_commands.h"
#include "rows/result_table.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class ResultTableModel;
class SecondaryWindows;
class TitleStrip;
class WindowDragger;
struct ContactDetails;
struct SharedState;

inline constexpr int kMainWindowWidth = 687;
inline constexpr int kMainWindowHeight = 486;

class MainWindow final : public QWidget {
    Q_OBJECT
public:
    // What the window uses of the program around it.
    struct Services {
        SharedState& state;
        SecondaryWindows& windows;
        std::function<void()> endProgram;  // the exit box: ends the program, whatever else runs
    };

    // The controls, by the role of their form names.
    struct Controls {
        TitleStrip* strip;           // 画板1
        QPushButton* singleButton;   // 单转按钮
        QPushButton* batchButton;    // 批转按钮
        QPushButton* decryptButton;  // 解密按钮
        QCheckBox* encryptCheckBox;  // 加密选择框
        QCheckBox* namesCheckBox;    // 加名称选择框
        QLabel* passwordLabel;       // 标签1
        QLineEdit* passwordEdit;     // 加密编辑框
        BannerBox* banner;           // 图片框1
        QPlainTextEdit* notice;      // 编辑框1
        QLabel* folderLabel;         // 透明标签2
        QLabel* fileLabel;           // 透明标签3
        QLabel* arrowLabel;          // 透明标签1
        QLabel* thanksLabel;         // 透明标签4
        QTableView* sourceList;      // 超级列表框1
        QTableView* linkTable;       // 超级列表框2
    };

    // The dialogs, message boxes and clipboard that the commands use.
    struct Dialogs {
        FileDialogPort& openDialog;  // 通用对话框1
        FileDialogPort& saveDialog;  // 通用对话框2
        FolderBrowserPort& folderBrowser;
        MessagePort& messages;
        ClipboardPort& clipboard;
    };

    // Without `dialogs` the window uses Qt's own, parented to it; tests may hand in others.
    explicit MainWindow(Services services, std::optional<Dialogs> dialogs = std::nullopt);
    ~MainWindow() override;

    const Controls& controls() const { return controls_; }
    const ResultTables& tables() const { return tables_; }

    // The colours and the final places that the window takes once created.
    void styleMainWindow();
    // Right click in the link table: the menu "当前链接" below and right of the pointer, when a
    // row is selected; after a separator, the full link of the selected row.
    void showLinkMenu(QPoint globalPos);
    // The Menu key or Shift+F10 in the link table: the same menu at the first selected row.
    void showLinkMenuAtSelection();
    // The first selected row of the link table, -1 when none.
    int selectedLinkRow() const;
    // Converts files and folders as one batch (see convertNamedItems): what is dropped on the
    // window, and the paths the program is started with. False, and nothing done, while another
    // conversion runs (see runConversion).
    bool convertItems(const QStringList& paths, ItemsFrom from);
    // True while a conversion command runs, handling events as it works: meanwhile the two
    // conversion buttons are disabled and drops are refused.
    bool isConverting() const { return converting_; }
    // True from the moment the window is closed: a running batch stops at the next file.
    bool isClosing() const { return closing_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Controls createControls();
    void connectCommands();
    // Runs a conversion command unless one is running already: a batch handles events while it
    // walks, and a second one would clear the tables under it and change the folder its end box
    // names. The two conversion buttons are disabled while it runs. False when refused.
    bool runConversion(const std::function<void()>& command);

    Services services_;
    WindowDragger* dragger_;
    Controls controls_;
    ResultTables tables_;
    ResultTableModel* sourceModel_;
    ResultTableModel* linkModel_;

    struct QtDialogs;
    std::unique_ptr<QtDialogs> qtDialogs_;  // when no dialogs were handed in
    Dialogs dialogs_;
    QtLabelPort folderLabelPort_;
    QtLabelPort fileLabelPort_;
    QtCheckBoxPort namesCheckBoxPort_;
    QtCheckBoxPort encryptCheckBoxPort_;
    QtLineEditPort passwordPort_;
    QtEventPump events_;
    ConversionContext conversion_;
    LinkCommandContext linkCommands_;
    bool closing_ = false;
    bool converting_ = false;
};

// The text of the thank-you line 透明标签4; the invitation to the chat group follows only when the
// build sets one.
QString thanksLine(const ContactDetails& contacts);

// The handler of the window's "created" event: styles it, makes the title font 10 points and
// starts the background fetch of the notice and banner.
void initMainWindow(MainWindow& window, SharedState& state);
