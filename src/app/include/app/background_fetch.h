#pragma once

// The start-up fetch of the notice text and the banner, on a thread of its own that is never
// joined: the program may end at any moment without waiting for it.

#include <QImage>
#include <QObject>

#include <memory>
#include <string>

class MainWindow;
struct NoticeChannel;

// The main window's end of the fetch: lives on the user-interface thread as a child of the window
// and makes the fetch's updates there. While it exists the fetch thread may hand it updates; once
// it is gone (with the window) the thread drops them.
class NoticeReceiver final : public QObject {
    Q_OBJECT

public:
    explicit NoticeReceiver(MainWindow& window);
    ~NoticeReceiver() override;

    const std::shared_ptr<NoticeChannel>& channel() const { return channel_; }

    // Appends the notice text (GBK bytes) to the notice box 编辑框1.
    void appendNotice(const std::string& gbkText);
    void setBannerLink(std::string address);
    // The picture comes decoded: the fetch thread did that.
    void setBannerPicture(std::string bytes, const QImage& picture);
    // The fetch thread has handed over its last update: nothing changes the boxes any more.
    void endFetch() { fetchEnded_ = true; }
    bool fetchEnded() const { return fetchEnded_; }

private:
    MainWindow& window_;
    std::shared_ptr<NoticeChannel> channel_;
    bool fetchEnded_ = false;
};

// Starts the fetch for the window's notice and banner boxes when a notice host is configured (see
// configuredNoticeServer); whether it started is not reported. Without a host nothing starts and
// the window gets no NoticeReceiver.
void startNoticeFetch(MainWindow& window);
