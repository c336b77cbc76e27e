#pragma once

// The main window as the program makes it (created, styled, shown), without a message loop of
// its own, and small helpers for looking at widgets and making torrents.

#include "app/main_window.h"
#include "app/secondary_windows.h"
#include "app/shared_state.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

class QTableView;

class TestProgram {
public:
    // Without `dialogs` the window uses Qt's own dialogs, message boxes and clipboard.
    explicit TestProgram(std::optional<MainWindow::Dialogs> dialogs = std::nullopt);
    ~TestProgram();

    MainWindow& window() { return *window_; }
    const MainWindow::Controls& controls() const { return window_->controls(); }

    SharedState state;
    SecondaryWindows windows{state};
    int exitBoxPresses = 0;  // the exit box ends the program: here it only counts

private:
    std::unique_ptr<MainWindow> window_;
};

// The colour of one pixel of a widget as it paints itself now.
QColor pixelOf(QWidget& widget, QPoint point);
// Whether a widget's picture holds a pixel of this colour, each channel within `tolerance`
// (text is smoothed at its edges), inside `area` (the whole widget when empty).
bool showsColour(QWidget& widget, const QColor& colour, QRect area = {}, int tolerance = 0);

// Types a text into the widget with the focus, key by key, as an input method would hand it over.
void typeText(QWidget& widget, const QString& text);

QString cellText(const QTableView& view, int row, int column);

// A drop on the window as it gets one from a file manager; true when the window took it.
bool drop(QWidget& window, const QList<QUrl>& urls);

// A small single-file torrent with this name (bytes as stored) and a unique piece hash.
std::string torrentBytes(const std::string& name, int seed = 0);
