#pragma once

// The start-up fetch of the notice text and the banner, without Qt: the desktop program runs
// fetchNoticeAndBanner once on a thread of its own and shows the results through a NoticeSink.

#include <string>

// The notice server's "host[:port]" (where it comes from: notice_host.h); its pages are "http://" + host +
// "/ioohqq.html" (notice) and "http://" + host + "/raze1.html" (banner).
struct NoticeServer {
    std::string host;
};

// Where the fetch puts its results. Every call comes from the fetch thread, at most once each,
// in the order below. An implementation carries the update out on the user-interface thread and
// returns only when it has been made there, or at once when the window is gone (the update is
// dropped). Calls must not throw.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    // Text (GBK bytes, no zero byte) to append to the notice box; never called with empty text.
    virtual void appendNotice(std::string gbkText) = 0;
    // The banner's click-through address, possibly empty; check it with isSafeBannerLink
    // before opening it.
    virtual void setBannerLink(std::string address) = 0;
    // The banner picture's bytes, possibly empty (a failed fetch) or of an unknown format;
    // decode them only when isAcceptedBannerPicture holds.
    virtual void setBannerPicture(std::string bytes) = 0;
};

// Fetches the notice page and hands its text on; then the banner page, and when it splits into
// exactly two pieces, hands on piece 2 as the link and the bytes fetched from piece 1 as the
// picture. Failures are silent: they only leave out updates. Blocks on the network.
void fetchNoticeAndBanner(const NoticeServer& server, NoticeSink& sink);
