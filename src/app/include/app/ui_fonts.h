#pragma once

// Fonts of the desktop program. fontconfig does not map "宋体" to a CJK font by itself, so every
// font names an explicit list of families, ending in the CJK fonts that Debian installs.

#include <QFont>
#include <QStringList>

struct FontSpec;

// "SimSun", "宋体", then the installed CJK fonts.
QStringList chineseFontFamilies();
// The font of every control, message box and dialog: the Song face at 9 points.
QFont controlFont();
// The font a FontSpec describes, with the same fallback families after its face name.
QFont toQFont(const FontSpec& wanted);
