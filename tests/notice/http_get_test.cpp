/*
 * Exercises httpGet and httpGetWithLimits against a LoopbackServer that plays one scripted
 * response per path. The tests pin down four things: the body comes back whatever the status, a
 * body longer than the byte limit gives an empty string in each framing, redirects are followed at
 * most three times and only to web addresses, and a silent server is given up on. An empty string
 * is the only failure signal, so every refusal is checked as equality with an empty string.
 */
#include "notice/notice_fetch.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using notice_testing::LoopbackServer;
using notice_testing::ScriptedResponse;
using Framing = ScriptedResponse::Framing;

// The status line never decides the result: a 404 or 500 page comes back just like a 200 one. The
// last body is built with an explicit length of 11 so its zero bytes stay in it, which shows the
// body is not cut at a zero byte.
TEST(HttpGet, GivesTheBodyWhateverTheStatus) {
    struct Case {
        const char* statusLine;
        std::string body;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK", "plain text"},
        {"HTTP/1.0 404 Not Found", "<html>missing</html>"},
        {"HTTP/1.0 500 Internal Server Error", "broken"},
        {"HTTP/1.0 200 OK", std::string("GIF89a\0\x01\0\x02\xff", 11)},
    };
    // One server is shared by all cases, and serving the same path again replaces its script
    // before each fetch.
    LoopbackServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        server.serve("/page", ScriptedResponse::status(c.statusLine, c.body));
        EXPECT_EQ(httpGet(server.url("/page"), kNoticePageLimit), c.body);
    }
}

// Each framing gets the same pair of pages. Exactly kLimit bytes must come back whole, and kLimit
// plus one byte must give an empty string, not a truncated body.
TEST(HttpGet, KeepsABodyUpToTheLimitAndRefusesALongerOneInEveryFraming) {
    constexpr std::size_t kLimit = 200'000;  // several writes and chunks
    struct Case {
        const char* name;
        Framing framing;
    };
    const Case cases[] = {
        {"declared length", Framing::ContentLength},
        {"chunked", Framing::Chunked},
        {"ended by close", Framing::CloseDelimited},
    };
    LoopbackServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string atLimit(kLimit, 'a');
        server.serve("/at-limit", ScriptedResponse::page(atLimit, c.framing));
        server.serve("/over-limit", ScriptedResponse::page(atLimit + "b", c.framing));
        EXPECT_EQ(httpGet(server.url("/at-limit"), kLimit), atLimit);
        EXPECT_EQ(httpGet(server.url("/over-limit"), kLimit), "");
    }
}

// A chunked response that never sends its last chunk must still let the call return, and the
// result is empty.
TEST(HttpGet, CutsAnEndlessChunkedBodyShort) {
    LoopbackServer server;
    server.serve("/endless", ScriptedResponse::endlessChunked());
    EXPECT_EQ(httpGet(server.url("/endless"), kNoticePageLimit), "");
}

// The hops count redirects: /hop1 needs one to reach /target and /hop3 needs three, so both give
// "arrived", while /hop4 needs four and gives empty. /hop1 redirects with a full URL and the
// others with a relative path, so both forms are resolved. Redirects to file: and dict: addresses
// give empty even though the dict target is this same loopback server.
TEST(HttpGet, FollowsAtMostThreeRedirectsAndOnlyToTheWeb) {
    LoopbackServer server;
    server.serve("/target", ScriptedResponse::page("arrived"));
    server.serve("/hop1", ScriptedResponse::redirect(server.url("/target")));
    server.serve("/hop2", ScriptedResponse::redirect("/hop1"));
    server.serve("/hop3", ScriptedResponse::redirect("/hop2"));
    server.serve("/hop4", ScriptedResponse::redirect("/hop3"));
    server.serve("/to-file", ScriptedResponse::redirect("file:///etc/passwd"));
    server.serve("/to-dict", ScriptedResponse::redirect("dict://" + server.hostAndPort() + "/d:word"));
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/hop1", "arrived"}, {"/hop3", "arrived"}, {"/hop4", ""}, {"/to-file", ""}, {"/to-dict", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(httpGet(server.url(c.path), kNoticePageLimit), c.expected);
    }
}

// Each of these gives empty: an empty address, a malformed one, one outside the web, and a host
// where nothing answers.
TEST(HttpGet, RefusesAddressesOutsideTheWebAndUnreachableServers) {
    LoopbackServer server;
    // Without a protocol restriction, curl would read the file or talk DICT to the loopback
    // server and hand back its 404 page.
    const std::string cases[] = {
        "",
        "not an address",
        "file:///etc/passwd",
        "dict://" + server.hostAndPort() + "/d:word",
        "http://" + notice_testing::closedLoopbackHost() + "/ioohqq.html",
    };
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(httpGet(address, kNoticePageLimit), "");
    }
}

// The stall script waits five seconds before it sends anything. With lowSpeedTime cut to one
// second, the call gives up first.
TEST(HttpGet, GivesUpOnAServerThatStaysSilent) {
    LoopbackServer server;
    // A client that waits out the silence gets "late", not an empty answer.
    server.serve("/silent", ScriptedResponse::stall(std::chrono::seconds(5), "late"));
    // Only lowSpeedTime changes; the other HttpLimits fields keep their defaults.
    HttpLimits limits;
    limits.lowSpeedTime = std::chrono::seconds(1);
    EXPECT_EQ(httpGetWithLimits(server.url("/silent"), kNoticePageLimit, limits), "");
}

}  // namespace
