/*
 * Checks the help window: its fixed, centred frame, where its topic tree and text box sit, and the
 * text each topic shows. The expected texts are rebuilt line by line by the helper functions and
 * compared both with the stored bytes from helpTopicText and with what the box shows after a
 * selection, with the about text's own line masked by maskFreeLines in both cases. Tests that open
 * the window through showHelpWindow keep it in the QPointer slot_, and cleanup closes every
 * top-level window and waits for that pointer to go null, so each test starts with no window left
 * over. Tests that build a HelpWindow on the stack don't use the slot.
 */
#include "app/help_window.h"

#include "app/contact_details.h"
#include "app/help_texts.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace {

// The topic texts line by line, as their tables give them.
QString line(int indent, const char* content) { return QString(indent, u' ') + QString::fromUtf8(content); }
// Separator rows; their lengths differ from one row to the next (48, 49, 50 in the about text) and
// must match exactly.
QString equalsSigns(int count) { return QString(count, u'='); }
QString blanks(int count) { return QString(count, u' '); }

// Line 3 of the about text is this project's own; the test masks it after checking its form.
const QString kFreeLine = QStringLiteral("<free>");

// Uses the view's length, so the bytes need not end in a null character.
QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Under "联系方式：" one line for each contact detail that is set, and none for the others.
QStringList aboutLines(const ContactDetails& contacts = builtInContactDetails()) {
    // Starts with an empty line, the heading, the masked line, a blank and a separator; the
    // contact heading is there even when no detail is set.
    QStringList lines = {"", line(0, "关于我们："), kFreeLine, "", equalsSigns(48), line(0, "联系方式：")};
    if (!contacts.homepage.empty()) lines << line(4, "主页：") + qs(contacts.homepage);
    if (!contacts.chatGroup.empty()) lines << line(4, "交流群：") + qs(contacts.chatGroup);
    if (!contacts.email.empty()) lines << line(4, "电子邮件：") + qs(contacts.email);
    // The closing empty entry is what splitting a text that ends in CR LF yields.
    return lines + QStringList{
                       equalsSigns(49),
                       line(0, "本次更新内容："),
                       line(4, "1、添加了批量保存到文件的功能以方便磁力链接的长期保存"),
                       line(4, "2、添加了磁力链接的加密功能，为了保护部分用户的隐私问题"),
                       line(4, "3、添加了批量导出时添加链接名称功能，方便用以后对链接的查找和管理。"),
                       line(4, "5、修改里已知的所有BUG"),
                       equalsSigns(50),
                       line(1, "PS："),
                       line(4, "你的支持是我们所有编程和开发者的动力！"),
                       "",
                   };
}

QStringList makingLinksLines() {
    return {
        "",
        line(0, "如何制作磁力链接："),
        equalsSigns(40),
        blanks(5),
        line(0, "方法一、点击“单个BT转换”按钮，选择将要转换的BT文件后，程序自动转换。"),
        blanks(5),
        equalsSigns(40),
        "",
        line(0,
             "方法二、批量BT转换点击“批量转换”按钮，选择BT文件所在的文件夹或磁盘后，程序自动搜索，"
             "所选文件夹或磁盘下的所有BT文件，进行自动转换！"),
    };
}

// Entries such as blanks(3) and equalsSigns(46) + blanks(3) carry trailing spaces that must match
// exactly, because compareLines compares whole strings.
QStringList encryptionLines() {
    return {
        "",
        line(0, "链接加密：（链接加密是本次更新时加入的功能。）"),
        equalsSigns(45),
        line(0, "功能："),
        line(3, "加密磁力链接是为了更好的保护你的个人隐私"),
        line(0, "如果在将要的磁力链接数据中有敏感或涉及个人隐私文件，或视频时建议使用此功能！"),
        blanks(3),
        equalsSigns(46) + blanks(3),
        line(0, "使用方法："),
        line(2,
             "在批量导出转换完的磁力链接前，选中“为批量保存的链接整体加密”选择框，并在“加密密码”编辑框内"
             "填入加密密码。最后右键单击“生成后的磁力链接表”选择批量写出磁力链接。（生成后的磁力链接表"
             "  为 程序主界面下方的表格）"),
        equalsSigns(43),
        line(1, "PS："),
        line(4, "加密磁力链接后请记住加密密码，以便以后解密时使用。（密码一旦丢失或忘记将无法找回）"),
        "",
        line(0, "提示："),
        line(4, "解密时程序不提供密码正确或错误的判断！如果你提供错误的密码将直接导致解密后的文件错误或乱码！"),
        equalsSigns(45),
        blanks(6),
    };
}

QStringList namesLines() {
    return {
        "",
        "",
        line(0, "保存时加入链接名称："),
        line(4, "当打开此功能时，程序会在导出数据时，自动在每条链接前加入本链接的名称，方便以后查看和调用。"),
        equalsSigns(34),
        "",
        line(0, "提示："),
        line(4, "程序默认是不添加链接名称的。"),
        "",
        equalsSigns(35),
        "",
        line(0, "PS：当加入名称后，名称会添加到每个磁力链接的前面并放在“[]”内。方便大家以后使用其它软件做批量处理。"),
        "",
        line(0, "范例：[链接名称]链接"),
        equalsSigns(36),
    };
}

QStringList decryptionLines() {
    return {
        "",
        line(0, "解密数据："),
        "",
        line(0, "功能："),
        line(4, "为已加密的磁力链接数据解密."),
        equalsSigns(49),
        "",
        line(0, "方法："),
        line(4,
             "点击程序主界面的“解密数据”按钮，进入解密窗口后，选择将要解密的磁力链接数据（TXT文本文件），"
             "在解密编辑框内输入解密密码。单击开始解密。"),
        "",
        equalsSigns(50),
        blanks(1),
        line(0, "提示："),
        line(4, "程序将会把解密的数据使用文本方式显示，而非表格方式显示。"),
        "",
        equalsSigns(50),
        "",
        line(0, "PS :"),
        line(3, "右键单击解密后的数据可以复制全部数据到剪切板！"),
        "",
        equalsSigns(51),
        "",
        blanks(6),
    };
}

// Checks the form of the about text's own line and masks it; other texts come back as they are.
// The line names the program and its version, then its authors.
QStringList maskFreeLines(QStringList lines) {
    // A text is treated as the about text only if its second line is the about heading; every
    // other list comes back unchanged.
    if (lines.size() < 3 || lines[1] != line(0, "关于我们：")) return lines;
    const QString authorStart = line(3, "翎川BT磁力转换器（版本 2.0.0）");
    // Masked only when the line starts with the indented program name and version and has more
    // after it, so a line with no authors stays as it is and fails against kFreeLine.
    if (lines[2].startsWith(authorStart) && lines[2].size() > authorStart.size()) lines[2] = kFreeLine;
    return lines;
}

// Compares line by line, so that a failure names the line.
void compareLines(const QStringList& actual, const QStringList& expected) {
    // Compares the shared lines first, so the first difference is reported with its 1-based
    // number; the size check then catches extra or missing lines, e.g. five equal lines against
    // six expected pass the loop but fail here.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i])
            QFAIL(
                qPrintable(QStringLiteral("line %1: \"%2\" instead of \"%3\"").arg(i + 1).arg(actual[i], expected[i])));
    }
    QCOMPARE(actual.size(), expected.size());
}

// The box's plain text separates lines with \n, whereas the stored texts use CR LF.
QStringList shownLines(const QPlainTextEdit& box) { return maskFreeLines(box.toPlainText().split(u'\n')); }

QTreeWidgetItem* topicItem(const HelpWindow& window, const QString& title) {
    const auto items = window.findChild<QTreeWidget*>(QStringLiteral("树型框1"))
                           ->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    // Null unless exactly one item has the title, so a title that appears twice counts as not
    // found.
    return items.size() == 1 ? items.constFirst() : nullptr;
}

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private:
    static QTreeWidget* tree(const QWidget& window) {
        return window.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    }
    static QPlainTextEdit* textBox(const QWidget& window) {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    }
    // Selects a topic as the user would, whatever the box showed before.
    static void select(HelpWindow& window, const QString& title) {
        QTreeWidgetItem* item = topicItem(window, title);
        QVERIFY2(item, qPrintable(title));
        tree(window)->setCurrentItem(item);
    }

    // Shared by the two data functions, with one row per topic that has a text, each named after
    // its title.
    static void addTopicRows() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("关于我们") << QStringLiteral("关于我们") << aboutLines();
        QTest::newRow("如何制作磁力链接") << QStringLiteral("如何制作磁力链接") << makingLinksLines();
        QTest::newRow("链接加密与解密") << QStringLiteral("链接加密与解密") << encryptionLines();
        QTest::newRow("保存时加入链接名称") << QStringLiteral("保存时加入链接名称") << namesLines();
        QTest::newRow("解密数据") << QStringLiteral("解密数据") << decryptionLines();
    }

    // Filled by showHelpWindow; the QPointer turns null once the window is deleted, which cleanup
    // and several tests wait for.
    QPointer<HelpWindow> slot_;

private slots:
    // Runs after each test; waiting for the slot to go null makes sure a window opened by
    // showHelpWindow has really been deleted.
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QTRY_VERIFY(slot_.isNull());
    }

    void windowIsFixedCentredWithCloseBoxOnly() {
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(slot_->windowTitle(), QStringLiteral("使用帮助"));
        // Centred on the primary screen by the outer size: on a 1920×1080 screen that is
        // ((1920−519)/2, (1080−359)/2) = (700, 360).
        QCOMPARE(slot_->pos(), QPoint((screen.width() - 519) / 2, (screen.height() - 359) / 2));
        // The outer size holds the frame (the offscreen platform draws one too); the inside is fixed.
        QTRY_COMPARE(slot_->frameGeometry().size(), QSize(519, 359));
        // Equal minimum and maximum sizes fix the inner size.
        QCOMPARE(slot_->minimumSize(), slot_->size());
        QCOMPARE(slot_->maximumSize(), slot_->size());
        QCOMPARE(slot_->windowFlags(), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                           Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                                           Qt::WindowSystemMenuHint);  // Qt adds the menu that holds the close box
        // Without an owner it has its own taskbar button and may outlive the main window.
        QCOMPARE(slot_->parentWidget(), nullptr);
        // Deleting on close is what makes slot_ go null when the window is closed.
        QVERIFY(slot_->testAttribute(Qt::WA_DeleteOnClose));
    }

    void controlsSitAtTheirPlaces() {
        HelpWindow window;
        const QTreeWidget* topics = tree(window);
        QVERIFY(topics);
        // The tree spans x 8 to 152 and the box starts at 152 and ends at 504, so they touch
        // without overlap; both are 312 high.
        QCOMPARE(topics->geometry(), QRect(8, 8, 144, 312));
        QCOMPARE(topics->frameShape(), QFrame::NoFrame);
        QVERIFY(topics->isHeaderHidden());
        QVERIFY(!topics->rootIsDecorated());
        const QPlainTextEdit* box = textBox(window);
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(152, 8, 352, 312));
        QCOMPARE(box->frameShape(), QFrame::NoFrame);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The box stays editable, which is why a later test can type into it.
        QVERIFY(!box->isReadOnly());
        for (const QWidget* control : {static_cast<const QWidget*>(topics), static_cast<const QWidget*>(box)}) {
            QCOMPARE(control->palette().color(QPalette::Base), QColor(Qt::white));
            QCOMPARE(control->palette().color(QPalette::Text), QColor(Qt::black));
        }
    }

    void linesConnectTheChildTopics() {
        HelpWindow window;
        window.show();
        QTreeWidget* topics = tree(window);
        // Grabs the tree's viewport and, for each child of the help heading, looks for any
        // non-white pixel in the strip left of its text; an all-white strip means no connecting
        // line was drawn.
        const QImage picture = topics->viewport()->grab().toImage();
        // Left of each child's text, in its indentation, something other than the white ground.
        const QTreeWidgetItem* help = topics->topLevelItem(1);
        for (int i = 0; i < help->childCount(); ++i) {
            const QRect row = topics->visualItemRect(help->child(i));
            bool drawn = false;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = 0; x < row.left(); ++x) drawn = drawn || picture.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY2(drawn, qPrintable(help->child(i)->text(0)));
        }
    }

    // Built but not shown: the expanded state and the order come from construction alone.
    void topicsInOrderWithHelpExpanded() {
        HelpWindow window;
        const QTreeWidget* topics = tree(window);
        QCOMPARE(topics->topLevelItemCount(), 2);
        QCOMPARE(topics->topLevelItem(0)->text(0), QStringLiteral("关于我们"));
        QCOMPARE(topics->topLevelItem(0)->childCount(), 0);
        const QTreeWidgetItem* help = topics->topLevelItem(1);
        QCOMPARE(help->text(0), QStringLiteral("使用帮助"));
        QVERIFY(help->isExpanded());
        const QStringList children = {"如何制作磁力链接", "链接加密与解密", "保存时加入链接名称", "解密数据"};
        QCOMPARE(help->childCount(), children.size());
        for (int i = 0; i < help->childCount(); ++i) {
            QCOMPARE(help->child(i)->text(0), children[i]);
            QCOMPARE(help->child(i)->childCount(), 0);
        }
    }

    void storedTextsAreTheExactBytes_data() { addTopicRows(); }
    void storedTextsAreTheExactBytes() {
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        const std::string* stored = helpTopicText(title.toStdString());
        QVERIFY(stored);
        // CR LF between lines; only the about text ends with one (its last line is empty).
        const QStringList storedLines = maskFreeLines(qs(*stored).split(QStringLiteral("\r\n")));
        compareLines(storedLines, lines);
        // Fails on a line feed at the start, a line feed without a CR before it, or a CR without a
        // line feed after it, so every break is CR LF.
        QVERIFY(!qs(*stored).contains(QRegularExpression(QStringLiteral("^\n|[^\r]\n|\r(?!\n)"))));
    }

    void selectingATopicShowsItsText_data() { addTopicRows(); }
    void selectingATopicShowsItsText() {
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        HelpWindow window;
        // Other text is put in first, so the check fails if selecting the topic didn't replace it.
        textBox(window)->setPlainText(QStringLiteral("别的文字"));
        select(window, title);
        compareLines(shownLines(*textBox(window)), lines);
    }

    void headingAndUnknownTitlesHaveNoText() {
        QCOMPARE(helpTopicText("使用帮助"), nullptr);
        QCOMPARE(helpTopicText("关于"), nullptr);
        QCOMPARE(helpTopicText(""), nullptr);
        // Compares addresses: the about title returns the very string that aboutText() gives, not
        // a copy with equal content.
        QCOMPARE(helpTopicText("关于我们"), &aboutText());
    }

    // Each contact line is there only when its detail is set; unset ones leave no trace.
    void aboutTextShowsTheContactDetailsThatAreSet_data() {
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<QString>("chatGroup");
        QTest::addColumn<QString>("email");
        QTest::newRow("none") << QString() << QString() << QString();
        QTest::newRow("all three") << "https://bt2magnet.org/"
                                   << "123456"
                                   << "team@bt2magnet.org";
        QTest::newRow("home page only") << "https://bt2magnet.org/" << QString() << QString();
        QTest::newRow("chat group only") << QString() << "123456" << QString();
        QTest::newRow("e-mail only") << QString() << QString() << "team@bt2magnet.org";
    }
    void aboutTextShowsTheContactDetailsThatAreSet() {
        QFETCH(QString, homepage);
        QFETCH(QString, chatGroup);
        QFETCH(QString, email);
        // Each column becomes a std::string; an empty one means the detail is unset.
        const std::string values[] = {homepage.toStdString(), chatGroup.toStdString(), email.toStdString()};
        const ContactDetails contacts{values[0], values[1], values[2]};
        const QString text = qs(aboutText(contacts));
        compareLines(maskFreeLines(text.split(QStringLiteral("\r\n"))), aboutLines(contacts));
    }

    // The program as built here: its window shows the details the build sets and nothing made up.
    void aboutTextHoldsNoPlaceholders() {
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
        const QString shown = textBox(*slot_)->toPlainText();
        // Neither of the two listed strings may appear in what the built program shows.
        for (const char* placeholder : {"example.com", "000000"})
            QVERIFY2(!shown.contains(QLatin1String(placeholder)), placeholder);
        const ContactDetails& built = builtInContactDetails();
        // Each contact label appears exactly when the built-in detail is non-empty.
        QCOMPARE(shown.contains(QStringLiteral("主页：")), !built.homepage.empty());
        QCOMPARE(shown.contains(QStringLiteral("交流群：")), !built.chatGroup.empty());
        QCOMPARE(shown.contains(QStringLiteral("电子邮件：")), !built.email.empty());
    }

    void opensWithTheAboutText() {
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
        compareLines(shownLines(*textBox(*slot_)), aboutLines());
    }

    // Selecting the heading after a topic leaves that topic's text in the box.
    void headingLeavesTheTextAndAboutBringsItBack() {
        HelpWindow window;
        select(window, QStringLiteral("解密数据"));
        select(window, QStringLiteral("使用帮助"));
        compareLines(shownLines(*textBox(window)), decryptionLines());

        // What the user typed stays until a topic with a text is selected.
        select(window, QStringLiteral("链接加密与解密"));
        textBox(window)->setPlainText(QStringLiteral("用户写的字"));
        select(window, QStringLiteral("使用帮助"));
        QCOMPARE(textBox(window)->toPlainText(), QStringLiteral("用户写的字"));
        select(window, QStringLiteral("关于我们"));
        compareLines(shownLines(*textBox(window)), aboutLines());
    }

    // Waits for the window to be active so the key presses reach the tree; Down from the about
    // topic lands on the heading and leaves the text alone, and a second Down shows the first
    // child topic.
    void keyboardSelectionShowsTopics() {
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowActive(slot_));
        QTreeWidget* topics = tree(*slot_);
        topics->setFocus();
        select(*slot_, QStringLiteral("关于我们"));
        QTest::keyClick(topics, Qt::Key_Down);
        QCOMPARE(topics->currentItem()->text(0), QStringLiteral("使用帮助"));
        compareLines(shownLines(*textBox(*slot_)), aboutLines());
        QTest::keyClick(topics, Qt::Key_Down);
        compareLines(shownLines(*textBox(*slot_)), makingLinksLines());
    }

    void escapeCloses_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("tree") << QStringLiteral("树型框1");
        QTest::newRow("text box") << QStringLiteral("编辑框1");
    }
    // Escape from either control closes the window, and the window is deleted, which the slot
    // shows by going null.
    void escapeCloses() {
        QFETCH(QString, focus);
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
        QWidget* control = slot_->findChild<QWidget*>(focus);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        QTRY_VERIFY(slot_.isNull());
    }

    // A second call while the window exists reuses it: it is restored from minimized, made active
    // again, keeps the chosen topic's text, and stays the only help window.
    void openerKeepsOneWindowAndBringsItToTheFront() {
        showHelpWindow(slot_);
        QVERIFY(QTest::qWaitForWindowExposed(slot_));
        HelpWindow* first = slot_;
        select(*first, QStringLiteral("链接加密与解密"));
        first->showMinimized();
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);

        showHelpWindow(slot_);
        QCOMPARE(slot_.data(), first);
        QVERIFY(!first->isMinimized());
        QVERIFY(first->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), first);
        compareLines(shownLines(*textBox(*first)), encryptionLines());
        const auto windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return qobject_cast<HelpWindow*>(w); }),
                 1);

        // Once closed, the next opening is a new window with the about text.
        first->close();
        // After closing, the slot goes null, so the next call builds a fresh window that starts on
        // the about text.
        QTRY_VERIFY(slot_.isNull());
        showHelpWindow(slot_);
        QVERIFY(slot_);
        compareLines(shownLines(*textBox(*slot_)), aboutLines());
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
