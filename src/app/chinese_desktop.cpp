#include "app/chinese_desktop.h"

#include "app/ui_fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

namespace {

// Qt's Chinese catalogue, with the words it lacks: its translations of the file type names
// predate the context they moved to in Qt 6, so Qt's file dialogs said "Folder" in a Chinese
// dialog.
class ChineseTranslator final : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (!text.isEmpty() || !context || std::strcmp(context, "QAbstractFileIconProvider") != 0) return text;
        static const std::pair<const char*, const char*> kFileTypes[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"File", "文件"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"},
        };
        for (const auto& [english, chinese] : kFileTypes)
            if (std::strcmp(sourceText, english) == 0) return QString::fromUtf8(chinese);
        return text;
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

std::unique_ptr<QTranslator> setUpChineseDesktop() {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QApplication::setFont(controlFont());
    auto translator = std::make_unique<ChineseTranslator>();
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}
