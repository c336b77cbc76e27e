#pragma once

// The banner box 图片框1: the picture bytes sent by the notice server and a tag text, the
// click-through address, that a double-click opens in the user's browser.

#include <QImage>
#include <QLabel>
#include <QUrl>

#include <string>

class BannerBox final : public QLabel {
    Q_OBJECT

public:
    explicit BannerBox(QWidget* parent);

    // The click-through address as the server sent it (GBK bytes), possibly empty.
    void setBannerLink(std::string address);
    const std::string& bannerLink() const { return link_; }

    // Keeps the bytes and shows `picture`, what decodeBannerPicture made of them (a null image
    // leaves the box without a picture). Only the conversion to the screen's form is done here.
    void setBannerPicture(std::string bytes, const QImage& picture);
    const std::string& pictureBytes() const { return pictureBytes_; }
    // A decoded picture is shown: bytes that show nothing count as no picture at all, so that a
    // server cannot make an invisible banner clickable.
    bool holdsPicture() const { return holdsPicture_; }

    // The address a double-click opens: only when the box holds a picture and the address is a
    // plain http or https one; anything else (a local file, another scheme, a relative address)
    // gives an empty address. It is also the box's accessible description.
    QUrl clickThroughAddress() const;
    // Opens the click-through address, when there is one.
    void openBannerLink() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void describeLink();

    std::string link_;
    std::string pictureBytes_;
    bool holdsPicture_ = false;
};

// The picture in `bytes` when isAcceptedBannerPicture holds (a known format, and for a JPEG
// scans that decode in about a second) and the decoder of that format, and no other, reads them
// within kBannerPictureMemoryMb; a null image otherwise. Safe on any thread: the fetch thread
// decodes, so that the window never waits for it.
QImage decodeBannerPicture(const std::string& bytes);

// A header may claim any size: a bigger picture is refused before any memory is taken.
inline constexpr int kBannerPictureMemoryMb = 64;
