// The main window by keyboard: Tab goes through the commands, the export options and the two
// tables in order; Space and Enter click a focused button; the focus shows on buttons and check
// boxes without changing their colours.

#include "support/gui_fixture.h"

#include "app/ui_colours.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

void focusAndWait(QWidget& widget) {
    widget.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget.hasFocus());
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabGoesThroughTheControlsInOrder() {
        TestProgram program;
        program.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.window()));
        const MainWindow::Controls& c = program.controls();
        const QList<QWidget*> order = {c.singleButton,    c.batchButton,   c.decryptButton,
                                       c.encryptCheckBox, c.namesCheckBox, c.passwordEdit,
                                       c.sourceList,      c.linkTable,     c.singleButton};
        focusAndWait(*c.singleButton);
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Backwards the same way.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    void spaceAndEnterClickAFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void spaceAndEnterClickAFocusedButton() {
        QFETCH(int, key);
        TestProgram program;
        QPushButton& button = *program.controls().decryptButton;
        focusAndWait(button);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::keyClick(&button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(program.windows.decryptionWindow());

        // The decryption window's buttons too: 开始解密 without a password asks for one.
        auto* start = program.windows.decryptionWindow()->findChild<QPushButton*>(QStringLiteral("按钮2"));
        focusAndWait(*start);
        ModalAnswerer answerer;
        MessageSeen message;
        answerer.expect([&message](QWidget& box) { message = acceptMessageBox(box); });
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(message.caption, QStringLiteral("解密你也要告诉我密码啊！"));
    }

    // Focused, a button or check box looks different, and its background and text keep the
    // colours of the window's scheme.
    void focusIsVisibleAndKeepsTheColours() {
        TestProgram program;
        program.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.window()));
        const MainWindow::Controls& c = program.controls();
        const QColor strip = colourFromReference(colours::strip);
        const QColor green = colourFromReference(colours::buttonText);
        for (QWidget* control : QList<QWidget*>{c.singleButton, c.batchButton, c.encryptCheckBox, c.namesCheckBox}) {
            focusAndWait(*c.passwordEdit);
            const QImage unfocused = control->grab().toImage();
            focusAndWait(*control);
            const QImage focused = control->grab().toImage();
            QVERIFY2(focused != unfocused, qPrintable(control->objectName() + " shows no focus"));
            QVERIFY2(showsColour(*control, strip, {control->width() - 3, control->height() / 2, 1, 1}, 0),
                     qPrintable(control->objectName() + " lost its background"));
            if (qobject_cast<QPushButton*>(control)) QVERIFY(showsColour(*control, green, {}, 40));
        }
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
