/*
 * Runs fetchNoticeAndBanner against a LoopbackServer that serves the notice page at /ioohqq.html
 * and the banner page at /raze1.html, and records what reaches the NoticeSink. RecordingSink
 * stamps each sink call with the number of requests the server had seen by then, so a test can
 * check that an update is handed on before the next request goes out. requestLines splits a raw
 * request so its header lines can be matched one by one. The cases cover the exact request
 * headers, the order of sink calls against requests, which banner page shapes set the banner, and
 * notice text cut at a zero byte.
 */
#include "notice/notice_and_banner.h"

#include "support/loopback_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using notice_testing::closedLoopbackHost;
using notice_testing::LoopbackServer;
using notice_testing::ScriptedResponse;
using ::testing::Contains;

// One recorded sink call. Equality ignores requestsSoFar, so the expected calls built by notice,
// link and picture compare equal to recorded ones. PrintTo still shows the count when a comparison
// fails.
struct SinkCall {
    std::string kind;
    std::string value;
    std::size_t requestsSoFar = 0;  // what the server had seen when the call came

    bool operator==(const SinkCall& other) const { return kind == other.kind && value == other.value; }
    friend void PrintTo(const SinkCall& call, std::ostream* out) {
        *out << call.kind << "(\"" << call.value << "\") after " << call.requestsSoFar << " requests";
    }
};

// These build expected calls only; their requestsSoFar stays zero because it is never compared.
SinkCall notice(std::string text) { return {"appendNotice", std::move(text)}; }
SinkCall link(std::string address) { return {"setBannerLink", std::move(address)}; }
SinkCall picture(std::string bytes) { return {"setBannerPicture", std::move(bytes)}; }

class RecordingSink final : public NoticeSink {
public:
    explicit RecordingSink(const LoopbackServer& server) : server_(server) {}

    void appendNotice(std::string gbkText) override { record("appendNotice", std::move(gbkText)); }
    void setBannerLink(std::string address) override { record("setBannerLink", std::move(address)); }
    void setBannerPicture(std::string bytes) override { record("setBannerPicture", std::move(bytes)); }

    std::vector<SinkCall> calls;

private:
    // Reads the server's request count at the moment of the call, which is what lets the ordering
    // test see whether the sink ran before the following fetch.
    void record(const char* kind, std::string value) {
        calls.push_back({kind, std::move(value), server_.requests().size()});
    }

    // Held by reference, so the server must outlive the sink; fetch() keeps the sink local while
    // the server is a fixture member.
    const LoopbackServer& server_;
};

// The request line and the header lines, without their CR LF.
std::vector<std::string> requestLines(const std::string& request) {
    // Text after the last CR LF is dropped. For "GET / HTTP/1.0" CR LF "Host: h" CR LF CR LF this
    // yields the request line, the Host line and one empty line for the blank line that ends the
    // headers.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = request.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(request.substr(start, end - start));
    }
    return lines;
}

// The s suffix keeps the zero bytes inside, so the string is all 12 bytes rather than stopping at
// the first zero.
const std::string kPicture = "GIF89a\x01\0\x01\0\0\xff"s;
const std::string kClickThrough = "https://example.com/click";

class FetchNoticeAndBanner : public ::testing::Test {
protected:
    // Every test starts with a notice page and a banner picture. /raze1.html is served only by the
    // tests that need it, and it is requested even where it is not served.
    FetchNoticeAndBanner() {
        server.serve("/ioohqq.html", ScriptedResponse::page("\xB9\xAB\xB8\xE6 notice\r\n"));
        server.serve("/banner.gif", ScriptedResponse::page(kPicture));
    }

    // A fresh sink per call means the returned calls belong to this fetch alone, while
    // server.requests() keeps growing across fetches.
    std::vector<SinkCall> fetch() {
        RecordingSink sink(server);
        fetchNoticeAndBanner(NoticeServer{server.hostAndPort()}, sink);
        return sink.calls;
    }

    LoopbackServer server;
};

// Both requests must use an HTTP/1.0 request line and carry the same fixed headers. Exactly one
// line may start with Accept, which also rules out any other header whose name begins that way.
TEST_F(FetchNoticeAndBanner, AsksForBothPagesAsAnOldBrowserThatBypassesCaches) {
    fetch();
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const char* const pages[] = {"/ioohqq.html", "/raze1.html"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(pages[i]);
        const std::vector<std::string> lines = requestLines(requests[i]);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "GET "s + pages[i] + " HTTP/1.0");
        EXPECT_THAT(lines, Contains("Host: " + server.hostAndPort()));
        EXPECT_THAT(lines, Contains("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
        EXPECT_THAT(lines, Contains("Accept: */*"));
        EXPECT_THAT(lines, Contains("Cache-Control: no-cache"));
        EXPECT_THAT(lines, Contains("Pragma: no-cache"));
        const auto isAccept = [](const std::string& line) { return line.starts_with("Accept"); };
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isAccept), 1);
    }
}

// The banner page lists the picture address first and the link second, yet the link reaches the
// sink before the picture is fetched. Each update is handed on as soon as its own fetch is done.
TEST_F(FetchNoticeAndBanner, HandsOnEachUpdateBeforeTheNextFetch) {
    const std::string page = server.url("/banner.gif") + "\r\n" + kClickThrough + "\r\n";
    server.serve("/raze1.html", ScriptedResponse::page(page));
    const std::vector<SinkCall> calls = fetch();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], notice("\xB9\xAB\xB8\xE6 notice\r\n"));
    EXPECT_EQ(calls[0].requestsSoFar, 1u);  // the banner page is not asked for yet
    EXPECT_EQ(calls[1], link(kClickThrough));
    EXPECT_EQ(calls[1].requestsSoFar, 2u);  // nor the picture
    EXPECT_EQ(calls[2], picture(kPicture));
    EXPECT_EQ(calls[2].requestsSoFar, 3u);
}

// The banner is set only when splitBannerPage yields exactly two pieces: the picture address, then
// the link. In that case the link is always set, even when empty, and the picture is set to
// whatever its fetch returned, which is empty when the address is empty, unreachable or not on the
// web. The request count is 3 only when the picture is asked from this server, else 2. For "CR LF
// B" the first piece is empty, so no picture request is made, yet picture("") is still sent.
TEST_F(FetchNoticeAndBanner, SetsTheBannerOnlyForAPageOfTwoPieces) {
    const std::string a = server.url("/banner.gif");
    const std::string b = kClickThrough;
    const SinkCall shown = notice("\xB9\xAB\xB8\xE6 notice\r\n");
    struct Case {
        const char* name;
        std::string page;
        std::vector<SinkCall> calls;
        std::size_t requests;
    };
    const Case cases[] = {
        {"A CR LF B", a + "\r\n" + b, {shown, link(b), picture(kPicture)}, 3},
        {"A CR LF B CR LF", a + "\r\n" + b + "\r\n", {shown, link(b), picture(kPicture)}, 3},
        {"one line", a, {shown}, 2},
        {"three lines", a + "\r\n" + b + "\r\n" + b, {shown}, 2},
        {"A CR LF CR LF B", a + "\r\n\r\n" + b, {shown}, 2},
        {"CR LF B: nothing to fetch", "\r\n" + b, {shown, link(b), picture("")}, 2},
        {"A CR LF CR LF: no link", a + "\r\n\r\n", {shown, link(""), picture(kPicture)}, 3},
        {"empty page", "", {shown}, 2},
        {"picture of a closed server",
         "http://" + closedLoopbackHost() + "/banner.gif\r\n" + b,
         {shown, link(b), picture("")},
         2},
        {"picture from a file", "file:///etc/passwd\r\n" + b, {shown, link(b), picture("")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/raze1.html", ScriptedResponse::page(c.page));
        // Requests pile up across cases, so each case's count is taken as a difference.
        const std::size_t before = server.requests().size();
        EXPECT_EQ(fetch(), c.calls);
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
}

// The notice is the page up to its first zero byte, whatever the status. An empty result, from an
// empty page or a leading zero byte, sends no appendNotice at all. /raze1.html is not served here,
// and no banner call is expected.
TEST_F(FetchNoticeAndBanner, ShowsTheNoticeUpToAZeroByteAndWhateverTheStatus) {
    struct Case {
        const char* name;
        ScriptedResponse page;
        std::vector<SinkCall> calls;
    };
    const Case cases[] = {
        {"zero byte", ScriptedResponse::page("before\0after"s), {notice("before")}},
        {"empty page", ScriptedResponse::page(""), {}},
        {"zero byte first", ScriptedResponse::page("\0after"s), {}},
        {"error page", ScriptedResponse::status("HTTP/1.0 404 Not Found", "<h1>404</h1>"), {notice("<h1>404</h1>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/ioohqq.html", c.page);
        EXPECT_EQ(fetch(), c.calls);
    }
}

// With nothing listening, no sink method may be called at all; each override fails the test if it
// is.
TEST(FetchNoticeAndBannerOffline, MakesNoUpdateWhenTheServerIsDown) {
    class FailingSink final : public NoticeSink {
        void appendNotice(std::string) override { ADD_FAILURE() << "notice"; }
        void setBannerLink(std::string) override { ADD_FAILURE() << "link"; }
        void setBannerPicture(std::string) override { ADD_FAILURE() << "picture"; }
    } sink;
    fetchNoticeAndBanner(NoticeServer{closedLoopbackHost()}, sink);
}

}  // namespace
