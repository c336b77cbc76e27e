#include "torrent/tracker_urls.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// Collects each address once at its first place; the set finds a repeat in constant time, so that
// a torrent listing hundreds of thousands of trackers is read in a moment.
class UrlCollector {
public:
    void add(const BencodeValue& url) {
        if (!url.isString() || url.bytes().empty()) return;
        if (seen_.insert(url.bytes()).second) urls_.emplace_back(url.bytes());
    }
    std::vector<std::string> take() { return std::move(urls_); }
    bool empty() const { return urls_.empty(); }

private:
    std::unordered_set<std::string_view> seen_;  // views into the file's bytes, which outlive this
    std::vector<std::string> urls_;
};

}  // namespace

std::vector<std::string> trackerUrls(const BencodeValue& metainfo) {
    UrlCollector urls;
    if (const BencodeValue tiers = metainfo.lookup("announce-list"); tiers.isList()) {
        tiers.forEachItem([&urls](const BencodeValue& tier) {
            if (tier.isList())
                tier.forEachItem([&urls](const BencodeValue& entry) { urls.add(entry); });
            else
                urls.add(tier);  // a tier written as a bare address
        });
    }
    // An announce-list without any address hides nothing: "announce" is then the only tracker.
    if (urls.empty()) urls.add(metainfo.lookup("announce"));
    return urls.take();
}
