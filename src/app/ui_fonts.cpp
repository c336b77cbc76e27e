/*
 * Builds the interface's QFonts from a fixed list of Chinese families, so Qt falls back along the
 * list when a face is missing.
 */
#include "app/ui_fonts.h"

#include "app/shared_state.h"

QStringList chineseFontFamilies() {
    // AR PL UMing (fonts-arphic-uming) is the Song face whose metrics fit the controls best.
    return {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
}

QFont controlFont() {
    QFont font;
    font.setFamilies(chineseFontFamilies());
    font.setPointSize(9);
    return font;
}

QFont toQFont(const FontSpec& wanted) {
    QFont font;
    QStringList families = chineseFontFamilies();
    const QString face = QString::fromStdString(wanted.faceName);
    // Removing the face and then prepending it puts the wanted face first and leaves it listed
    // only once.
    families.removeAll(face);
    families.prepend(face);
    font.setFamilies(families);
    // A point size of zero or less keeps QFont's default size.
    if (wanted.pointSize > 0) font.setPointSize(wanted.pointSize);
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strikeOut);
    return font;
}
