/*
 * Shows the banner picture and opens its link on a left double-click. The picture and the link
 * arrive separately, in any order, and each setter refreshes the accessible description from
 * clickThroughAddress. That address exists only while a picture is shown and the link passes the
 * checks, a strict parse and an http or https scheme. decodeBannerPicture turns raw bytes into an
 * image, null when they are rejected.
 */
#include "app/banner_box.h"

#include "notice/notice_banner_checks.h"
#include "text/text_encoding.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

BannerBox::BannerBox(QWidget* parent) : QLabel(parent) {}

void BannerBox::setBannerLink(std::string address) {
    link_ = std::move(address);
    describeLink();
}

void BannerBox::setBannerPicture(std::string bytes, const QImage& picture) {
    pictureBytes_ = std::move(bytes);
    // A null image clears the label, and with no picture the link cannot be opened.
    holdsPicture_ = !picture.isNull();
    if (holdsPicture_)
        setPixmap(QPixmap::fromImage(picture));
    else
        clear();
    describeLink();
}

QUrl BannerBox::clickThroughAddress() const {
    if (!holdsPicture_ || link_.empty() || !isSafeBannerLink(link_)) return {};
    // The link's bytes are GB18030 and are converted to UTF-8 before parsing.
    const QUrl address(QString::fromStdString(displayTextFromGb18030(link_)), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
                               scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0))
        return {};
    return address;
}

void BannerBox::openBannerLink() const {
    if (const QUrl address = clickThroughAddress(); !address.isEmpty()) QDesktopServices::openUrl(address);
}

void BannerBox::describeLink() { setAccessibleDescription(clickThroughAddress().toString()); }

void BannerBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openBannerLink();
    QLabel::mouseDoubleClickEvent(event);
}

QImage decodeBannerPicture(const std::string& bytes) {
    if (!isAcceptedBannerPicture(bytes)) return {};
    const std::string_view format = bannerPictureFormat(bytes);
    // fromRawData does not copy, so `bytes` must outlive the reader, which holds within this
    // function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the leading bytes alone: no other decoder gets to guess at them.
    QImageReader reader(&buffer, QByteArray(format.data(), static_cast<qsizetype>(format.size())));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Qt takes this limit in megabytes.
    reader.setAllocationLimit(kBannerPictureMemoryMb);
    return reader.read();
}
