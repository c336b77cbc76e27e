#include "app/chinese_desktop.h"

#include "app/ui_fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>

std::unique_ptr<QTranslator> setUpChineseDesktop() {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QApplication::setFont(controlFont());
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}
