#pragma once

// The notice box (编辑框1 of the main window): read-only, multi-line, with a vertical scroll bar.
// Its text area is a whole number of lines high and the text starts at its top at every scroll
// position, so the line at its bottom edge is never shown cut in half; the rest of the box's
// height is split above and below the text.

#include <QPlainTextEdit>

class NoticeBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NoticeBox(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitWholeLines();
};
