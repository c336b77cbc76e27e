#include "torrent/tracker_urls.h"

#include <algorithm>

namespace {

void addUrl(const BencodeValue& url, std::vector<std::string>& urls) {
    if (!url.isString() || url.bytes().empty()) return;
    if (std::find(urls.begin(), urls.end(), url.bytes()) == urls.end()) urls.emplace_back(url.bytes());
}

}  // namespace

std::vector<std::string> trackerUrls(const BencodeValue& metainfo) {
    std::vector<std::string> urls;
    if (const BencodeValue tiers = metainfo.lookup("announce-list"); tiers.isList()) {
        tiers.forEachItem([&urls](const BencodeValue& tier) {
            if (tier.isList())
                tier.forEachItem([&urls](const BencodeValue& entry) { addUrl(entry, urls); });
            else
                addUrl(tier, urls);  // a tier written as a bare address
        });
    }
    // An announce-list without any address hides nothing: "announce" is then the only tracker.
    if (urls.empty()) addUrl(metainfo.lookup("announce"), urls);
    return urls;
}
