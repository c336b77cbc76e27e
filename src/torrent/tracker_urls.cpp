#include "torrent/tracker_urls.h"

#include "torrent/atom_cast.h"

#include <algorithm>

namespace {

void addUrl(const CAtom* atom, std::vector<std::string>& urls) {
    const CAtomString* url = asString(atom);
    if (!url || url->bytes().empty()) return;
    if (std::find(urls.begin(), urls.end(), url->bytes()) == urls.end()) urls.emplace_back(url->bytes());
}

}  // namespace

std::vector<std::string> trackerUrls(const CAtomDicti& metainfo) {
    std::vector<std::string> urls;
    if (const CAtomList* tiers = asList(metainfo.lookup("announce-list"))) {
        for (const auto& tier : tiers->itemsRef()) {
            if (const CAtomList* entries = asList(tier.get())) {
                for (const auto& entry : entries->itemsRef()) addUrl(entry.get(), urls);
            } else {
                addUrl(tier.get(), urls);  // a tier written as a bare address
            }
        }
    }
    // An announce-list without any address hides nothing: "announce" is then the only tracker.
    if (urls.empty()) addUrl(metainfo.lookup("announce"), urls);
    return urls;
}
