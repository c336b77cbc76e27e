#include "app/background_fetch.h"

#include "app/banner_box.h"
#include "app/main_window.h"
#include "notice/notice_and_banner.h"
#include "notice/notice_fetch.h"
#include "notice/notice_host.h"
#include "text/text_encoding.h"

#include <QPlainTextEdit>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// How an update crosses from the fetch thread to the user-interface thread and back.
//
// The fetch thread posts each update as a queued call to the receiver and waits until the update
// has been made, or until the receiver is gone; both are signalled through this channel, which the
// two sides share. The receiver's destructor clears `receiver` under the mutex, so the fetch thread
// only ever posts to a live object; Qt discards calls still queued for an object that is deleted.
// The user-interface thread never waits for the fetch thread, so there is no deadlock: once the
// message loop has ended, a posted update sits in the queue until the main window, and with it the
// receiver, is destroyed, and that releases the fetch thread. The thread holds no pointer into
// the program other than through this channel, so it may outlive the window and even main().
struct NoticeChannel {
    std::mutex mutex;
    std::condition_variable changed;
    NoticeReceiver* receiver = nullptr;  // null once the receiver is gone
    unsigned posted = 0;                 // updates handed over so far
    unsigned made = 0;                   // updates carried out so far
};

namespace {

using Update = std::function<void(NoticeReceiver&)>;

// Hands an update to the receiver and returns once it has been made, or at once when the receiver
// is gone. Runs on the fetch thread.
void deliver(const std::shared_ptr<NoticeChannel>& channel, Update update) {
    std::unique_lock lock(channel->mutex);
    NoticeReceiver* receiver = channel->receiver;
    if (!receiver) return;
    const unsigned ticket = ++channel->posted;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, channel, update = std::move(update)] {
            // Runs only while the receiver lives: its queued calls die with it.
            update(*receiver);
            const std::lock_guard done(channel->mutex);
            ++channel->made;
            channel->changed.notify_all();
        },
        Qt::QueuedConnection);
    channel->changed.wait(lock, [&] { return !channel->receiver || channel->made >= ticket; });
}

class PostingSink final : public NoticeSink {
public:
    explicit PostingSink(std::shared_ptr<NoticeChannel> channel) : channel_(std::move(channel)) {}

    void appendNotice(std::string gbkText) override {
        deliver(channel_, [text = std::move(gbkText)](NoticeReceiver& receiver) { receiver.appendNotice(text); });
    }
    void setBannerLink(std::string address) override {
        deliver(channel_, [address = std::move(address)](NoticeReceiver& receiver) mutable {
            receiver.setBannerLink(std::move(address));
        });
    }
    // Decodes here, on the fetch thread: the window gets the picture ready to show.
    void setBannerPicture(std::string bytes) override {
        QImage picture = decodeBannerPicture(bytes);
        deliver(channel_, [bytes = std::move(bytes), picture = std::move(picture)](NoticeReceiver& receiver) mutable {
            receiver.setBannerPicture(std::move(bytes), picture);
        });
    }
    void endFetch() {
        deliver(channel_, [](NoticeReceiver& receiver) { receiver.endFetch(); });
    }

private:
    std::shared_ptr<NoticeChannel> channel_;
};

}  // namespace

NoticeReceiver::NoticeReceiver(MainWindow& window)
    : QObject(&window), window_(window), channel_(std::make_shared<NoticeChannel>()) {
    channel_->receiver = this;
}

NoticeReceiver::~NoticeReceiver() {
    const std::lock_guard gone(channel_->mutex);
    channel_->receiver = nullptr;
    channel_->changed.notify_all();
}

void NoticeReceiver::appendNotice(const std::string& gbkText) {
    QPlainTextEdit& box = *window_.controls().notice;
    QString text = QString::fromStdString(displayTextFromGb18030(gbkText));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.moveCursor(QTextCursor::End);
    box.ensureCursorVisible();
    box.insertPlainText(text);
}

void NoticeReceiver::setBannerLink(std::string address) {
    window_.controls().banner->setBannerLink(std::move(address));
}

void NoticeReceiver::setBannerPicture(std::string bytes, const QImage& picture) {
    window_.controls().banner->setBannerPicture(std::move(bytes), picture);
}

void startNoticeFetch(MainWindow& window) {
    // No host, no fetch: no thread, no receiver, not even a name lookup.
    std::optional<NoticeServer> server = configuredNoticeServer();
    if (!server) return;
    // A child of the window: it goes with the window, and so do the fetch's updates.
    auto* receiver = new NoticeReceiver(window);
    // Here, not on the thread: a set-up still running when the program ends could crash the exit.
    prepareHttpClient();
    try {
        std::thread([server = std::move(*server), sink = PostingSink(receiver->channel())]() mutable {
            fetchNoticeAndBanner(server, sink);
            sink.endFetch();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the program runs without notice and banner.
    }
}
