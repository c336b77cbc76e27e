#pragma once

// The desktop program speaks Chinese whatever the user's locale says: its own texts are Chinese,
// so Qt's dialogs and standard buttons must be too, and every control draws in the Song face.

#include <QTranslator>

#include <memory>

// Makes zh_CN the default locale, installs Qt's own Chinese translations and sets the
// application font. The translator must outlive every window; null when Qt's Chinese
// translations are not installed (the dialogs then stay in English).
std::unique_ptr<QTranslator> setUpChineseDesktop();
