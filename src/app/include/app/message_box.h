#pragma once

// The program's message box: Qt's own (one OK button, no icon, the alert that screen readers
// announce, Ctrl+C copying its text), sized so that its whole title and text show. Qt sizes a
// message box by its text alone, at most 1000 pixels or the screen less 480, and breaks lines only
// between words: a long link was cut off, and a short text left the window manager too little
// room for the title. Here the box is as wide as its longest line or its title needs, at most as
// wide as the screen; lines that are still too long wrap anywhere, and a text taller than the
// screen scrolls.

#include <QMessageBox>

class QTextEdit;

class MessageBox final : public QMessageBox {
    Q_OBJECT

public:
    MessageBox(const QString& caption, const QString& text, QWidget* parent);

    // How wide a window must be for a window manager to show `caption` whole in its title bar.
    static int titleRoom(const QString& caption);

protected:
    bool event(QEvent* event) override;

private:
    void fit();

    QTextEdit* text_;  // shows the text in place of Qt's label, which cannot wrap inside a word
};
