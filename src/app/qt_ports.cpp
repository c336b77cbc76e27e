#include "app/qt_ports.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

QString qtNameFilter(const char* labelAndPattern) {
    const QString filter = QString::fromUtf8(labelAndPattern);
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

std::string fileSystemBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromFileSystemBytes(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void QtMessagePort::showMessage(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtClipboardPort::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString value = QString::fromStdString(text);
    clipboard->setText(value);
    // The clipboard gives no error of its own: it took the text when it gives it back.
    return clipboard->text() == value;
}

void QtLabelPort::setText(const std::string& text) { label_.setText(QString::fromStdString(text)); }

bool QtCheckBoxPort::isChecked() const { return box_.isChecked(); }

std::string QtLineEditPort::text() const { return edit_.text().toStdString(); }
void QtLineEditPort::setText(const std::string& text) { edit_.setText(QString::fromStdString(text)); }
void QtLineEditPort::setReadOnly(bool readOnly) { edit_.setReadOnly(readOnly); }

std::string QtTextEditPort::text() const { return edit_.toPlainText().toStdString(); }
void QtTextEditPort::setText(const std::string& text) { edit_.setPlainText(QString::fromStdString(text)); }
void QtTextEditPort::setReadOnly(bool readOnly) { edit_.setReadOnly(readOnly); }

bool QtFileDialogPort::run() {
    QFileDialog dialog(parent_, settings_.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The filter's label already names its pattern: show it once.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(settings_.mode);
    dialog.setFileMode(settings_.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    if (!settings_.nameFilter.isEmpty()) dialog.setNameFilter(settings_.nameFilter);
    if (!settings_.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(settings_.defaultSuffix);
    if (!fileName_.empty()) dialog.selectFile(fromFileSystemBytes(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = fileSystemBytes(dialog.selectedFiles().constFirst());
    return true;
}

std::string QtFolderBrowserPort::chooseFolder(const std::string& prompt) {
    QFileDialog dialog(parent_, QString::fromStdString(prompt));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return fileSystemBytes(dialog.selectedFiles().constFirst());
}

void QtEventPump::processEvents() {
    if (sinceLastPass_.isValid() && sinceLastPass_.elapsed() < 15) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceLastPass_.restart();
}
