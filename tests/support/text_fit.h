#pragma once

// How far the texts of the program's fixed-size controls reach beyond their rectangles, measured
// with QFontMetrics in the fonts the controls draw with.

#include <QFont>
#include <QString>

#include <vector>

class DecryptionWindow;
class HelpWindow;
class MainWindow;
struct FontSpec;

struct TextOverflow {
    QString control;  // "window caption/control name"
    QString text;
    int width = 0;   // pixels beyond the right edge of the room for the text
    int height = 0;  // pixels of line height beyond the room's height
    int total() const { return width + height; }
};

// Every measured text of the three windows, overflowing or not. The main window must be styled
// (its created size). `titleFont` is the font the title strip draws with.
std::vector<TextOverflow> measureTextOverflows(const MainWindow& main, const QFont& titleFont,
                                               const DecryptionWindow& decryption, const HelpWindow& help);

// Only those that overflow, in the order measured.
std::vector<TextOverflow> overflowing(const std::vector<TextOverflow>& all);
int totalOverflow(const std::vector<TextOverflow>& all);
