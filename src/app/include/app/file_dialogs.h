#pragma once

// Qt's own file dialogs as the program shows them: in Chinese down to the file sizes and dates,
// and with every column of the file list as wide as its texts.

class QFileDialog;

// Sets the dialog up before it opens: Qt's own widgets, not the desktop's (so that it looks the same
// everywhere and tests can answer it), sizes and dates in the program's language (Qt's file system
// model writes them in the locale of the process's environment, which may be English or "C"), and
// the columns of its file list fitted to their texts whenever the list changes, the dialog widened
// for them as far as the screen allows.
void prepareFileDialog(QFileDialog& dialog);
