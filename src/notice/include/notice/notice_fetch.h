#pragma once

// The HTTP GET behind the start-up notice and banner: libcurl, one handle per call, no Qt.

#include <chrono>
#include <cstddef>
#include <string>

// Largest notice page and banner page accepted; a longer body counts as an empty one.
inline constexpr std::size_t kNoticePageLimit = 1024 * 1024;
// Largest banner picture accepted.
inline constexpr std::size_t kBannerPictureLimit = 8 * 1024 * 1024;

// Sets libcurl up, once per process; false when that failed. httpGet does it on first use too:
// call it before starting a thread that fetches, so that the set-up (TLS library included) is
// done before the program can end.
bool prepareHttpClient();

// Fetches an http or https address into bytes: an HTTP/1.0 GET with an old browser's user agent,
// "Accept: */*" and no caching, following at most 3 redirects to http or https addresses only.
// The body comes back whatever the status code. Any failure, and a body longer than `bodyLimit`,
// gives an empty string. Blocks; safe to call from any thread (libcurl is set up on first use).
std::string httpGet(const std::string& url, std::size_t bodyLimit);

// The time-outs of a fetch. httpGet uses the defaults; tests shorten them.
struct HttpLimits {
    std::chrono::seconds connectTimeout{10};
    // The transfer is given up when slower than this many bytes per second for lowSpeedTime.
    long lowSpeedBytesPerSecond = 100;
    std::chrono::seconds lowSpeedTime{15};
};

std::string httpGetWithLimits(const std::string& url, std::size_t bodyLimit, const HttpLimits& limits);
