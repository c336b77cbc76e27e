/*
 * Performs the HTTP GETs for the notice and the banner, with a fresh libcurl easy handle for each
 * call. httpGet fills in the default limits. httpGetWithLimits first makes sure libcurl's global
 * set-up has run, then builds the fixed request headers and limits the request and its redirects
 * to http and https. The body is collected through appendCapped, which refuses any write that
 * would pass the body limit, and every failure ends in an empty string.
 */
#include "notice/notice_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr long kMaxRedirects = 3;

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct CappedBody {
    std::string bytes;
    std::size_t limit;
};

// A short count makes libcurl abort the transfer: that is how a body over the limit is refused,
// whatever its framing (declared length, chunked or ended by the server's close).
std::size_t appendCapped(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<CappedBody*>(user);
    const std::size_t length = size * count;
    // body.bytes never grows past the limit, so this subtraction cannot wrap. With a limit of 10,
    // 8 bytes held and 3 arriving, 3 exceeds the 2 left and the transfer is stopped.
    if (length > body.limit - body.bytes.size()) {
        return 0;
    }
    try {
        body.bytes.append(data, length);
    } catch (...) {
        return 0;
    }
    return length;
}

HeaderList requestHeaders() {
    curl_slist* list = nullptr;
    for (const char* header : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* extended = curl_slist_append(list, header);
        // On failure the list built so far is freed and null is returned, which the caller treats
        // as a failed request.
        if (extended == nullptr) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = extended;
    }
    return HeaderList(list);
}

bool restrictToWebProtocols(CURL* handle) {
#if LIBCURL_VERSION_NUM >= 0x075500
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    const long web = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS, web) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, web) == CURLE_OK;
#endif
}

}  // namespace

bool prepareHttpClient() {
    // Magic statics make this one-time set-up safe when the first fetch runs on a worker thread.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // A failed global set-up is remembered and never retried; every later fetch then returns empty
    // at once.
    return ready;
}

std::string httpGet(const std::string& url, std::size_t bodyLimit) {
    return httpGetWithLimits(url, bodyLimit, HttpLimits{});
}

std::string httpGetWithLimits(const std::string& url, std::size_t bodyLimit, const HttpLimits& limits) {
    if (url.empty() || !prepareHttpClient()) {
        return {};
    }
    const EasyHandle handle(curl_easy_init());
    const HeaderList headers = requestHeaders();
    if (!handle || !headers) {
        return {};
    }
    CappedBody body{{}, bodyLimit};
    CURL* const h = handle.get();
    const long connectTimeout = static_cast<long>(limits.connectTimeout.count());
    const long lowSpeedTime = static_cast<long>(limits.lowSpeedTime.count());
    // NOSIGNAL keeps libcurl from using signals for its time-outs, as fetches run off the main
    // thread. No option fails on an HTTP error status, so an error page's body is returned like
    // any other.
    const bool configured =
        restrictToWebProtocols(h) && curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeout) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, lowSpeedTime) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendCapped) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    // A refused write also makes curl_easy_perform fail, so an over-long body comes back empty.
    if (!configured || curl_easy_perform(h) != CURLE_OK) {
        return {};
    }
    return std::move(body.bytes);
}
