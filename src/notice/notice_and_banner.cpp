#include "notice/notice_and_banner.h"

#include "notice/notice_fetch.h"
#include "notice/notice_pages.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* kNoticePagePath = "/ioohqq.html";
constexpr const char* kBannerPagePath = "/raze1.html";

std::string pageAddress(const NoticeServer& server, const char* path) { return "http://" + server.host + path; }

}  // namespace

void fetchNoticeAndBanner(const NoticeServer& server, NoticeSink& sink) {
    std::string notice = noticeText(httpGet(pageAddress(server, kNoticePagePath), kNoticePageLimit));
    if (!notice.empty()) {
        sink.appendNotice(std::move(notice));
    }
    // The banner page is asked for only once the notice is shown.
    const std::string bannerPage = httpGet(pageAddress(server, kBannerPagePath), kNoticePageLimit);
    std::vector<std::string> pieces = splitBannerPage(bannerPage);
    if (pieces.size() != 2) {
        return;
    }
    // The link goes first: a double-click needs it and the picture both, so it stays inert
    // until the picture has arrived.
    sink.setBannerLink(std::move(pieces[1]));
    sink.setBannerPicture(httpGet(pieces[0], kBannerPictureLimit));
}
