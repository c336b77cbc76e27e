#pragma once

// Every magnet link the program writes, and the percent-encoding they use: the default link (the
// info hash alone, what the tables and exports hold) and the full one a user asks for when sharing
// beyond DHT (hashes, name, length, trackers).

#include "text/text_encoding.h"
#include "text/text_sink.h"
#include "torrent/torrent_facts.h"

#include <string>
#include <string_view>

// Letters, digits and the marks in `plainMarks` pass; every other byte becomes %XX (upper-case hex).
std::string percentEncode(std::string_view bytes, std::string_view plainMarks);
// percentEncode handed to `piece` a few KiB at a time.
void writePercentEncoded(std::string_view bytes, std::string_view plainMarks, TextSink piece);

// "magnet:?xt=urn:btih:" + the v1 hash for every torrent with a v1 swarm (hybrids included: their
// peers are in the v1 swarm), else "magnet:?xt=urn:btmh:1220" + the v2 hash; nothing escaped, no
// other parameter.
std::string defaultMagnetLink(const std::string& infoHash, const std::string& infoHashV2);

// xt=urn:btih:<v1> and/or xt=urn:btmh:1220<v2>, dn= the name as UTF-8 (left out when empty),
// xl= the total length, one tr= per tracker of `facts.trackers`. Values percent-encoded: every
// byte but letters, digits and "-._~" as %XX.
std::string fullMagnetLink(const TorrentFacts& facts);

// fullMagnetLink written in pieces of a few KiB, the name and trackers encoded as they go, so that
// a link of any length is written without being held. Whatever memory it needs (the name's
// decoder) is had when it is made, which throws std::bad_alloc when it cannot be: write() then
// needs none. `facts` must outlive it.
class FullMagnetLinkWriter {
public:
    explicit FullMagnetLinkWriter(const TorrentFacts& facts);
    void write(TextSink piece) const;

private:
    const TorrentFacts& facts_;
    StoredNameText name_;
};
