#pragma once

// NetworkFilter's view of one request, for network_filter.cpp alone: the address as matched, its
// host's side and its document's, read once, and what only some rules ask read when first asked.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/host_name.h"
#include "filter/host_of_url.h"
#include "filter/host_side.h"
#include "filter/network_filter.h"
#include "filter/network_rule.h"
#include "filter/url_pattern.h"

namespace lumaru {

// Addresses are matched as their first this many bytes, lower-cased on the stack: matching never
// allocates, and the cost of a pattern rule stays bounded however long an address is. Longer
// addresses are rare (tracking beacons with whole pages in their query) and their host, which the
// most rules are about, lies at their start.
inline constexpr std::size_t kMatchedUrlLength = 4096;
// Keys of the index a request's keys found, kept for its matches against each group.
inline constexpr std::size_t kMaxRequestKeys = 64;

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// One request as the rules look at it, read once; what not every request needs is read when
// first asked for. Its document is read here too unless the caller read it already.
struct NetworkFilter::Request {
    Request(const NetworkFilter& filter, const FilterRequest& request, const Document* document)
        : filter(filter), type(request.type) {
        for (const std::uint8_t kinds : filter.keyKinds_) {
            keyKinds |= kinds;
        }
        // A type out of range is "other".
        const auto number = static_cast<unsigned>(type);
        typeBit = static_cast<std::uint16_t>(
            1u << (number < kRequestTypeCount ? number
                                              : static_cast<unsigned>(RequestType::kOther)));
        methodBit = MethodBit(request.method);
        // The address as matched: its first kMatchedUrlLength bytes, with its host's trailing dot
        // left out ("https://ads.example./") and its host in lower case, which name the same
        // host even for "$match-case"; and all of it in lower case.
        const std::string_view given = request.url.substr(0, kMatchedUrlLength);
        hostName = HostOfUrl(given);
        if (!hostName.empty()) {
            host.begin = static_cast<std::size_t>(hostName.data() - given.data());
            host.end = host.begin + hostName.size();
            host.literal = IsAddressLiteral(hostName);
        }
        const bool dropDot = hostName.ends_with('.');
        const std::size_t dot = dropDot ? host.end - 1 : given.size();
        std::size_t size = 0;
        for (std::size_t from = 0; from < given.size(); ++from) {
            if (from != dot) {
                const bool inHost = from >= host.begin && from < host.end;
                original[size] = inHost ? AsciiLower(given[from]) : given[from];
                lowered[size] = AsciiLower(given[from]);
                ++size;
            }
        }
        url = std::string_view(original, size);
        lower = std::string_view(lowered, size);
        if (dropDot) {
            hostName.remove_suffix(1);
            host.end -= 1;
        }
        requestSide.Set(lower.substr(host.begin, host.end - host.begin), host.literal, true);

        if (document) {
            hasDocument = document->present_;
            pageSide = &document->side_;
        } else {
            const std::string_view documentHost = HostOfUrl(request.documentUrl);
            hasDocument = !request.documentUrl.empty();
            ownDocument.Set(documentHost, IsAddressLiteral(documentHost), false);
            pageSide = &ownDocument;
        }
        pageHost = pageSide->Host();
    }

    HostSide& Side(bool ofPage) { return ofPage ? *pageSide : requestSide; }

    // Whether the request goes to another site than its document's; without a document, it is
    // its own.
    bool ThirdParty() {
        if (!partyRead) {
            if (!hasDocument) {
                thirdParty = false;
                sameHost = true;
            } else {
                thirdParty = !SameIgnoringCase(requestSide.Site(filter.suffixes_),
                                               pageSide->Site(filter.suffixes_));
                std::string_view a = hostName;
                std::string_view b = pageHost;
                a.remove_suffix(a.ends_with('.'));
                b.remove_suffix(b.ends_with('.'));
                sameHost = SameIgnoringCase(a, b);
            }
            partyRead = true;
        }
        return thirdParty;
    }
    bool SameHost() {
        ThirdParty();
        return sameHost;
    }

    const NetworkFilter& filter;
    Work* work = nullptr;  // the caller's, or uncounted
    Work uncounted;
    RequestType type;
    std::uint16_t typeBit = 0;
    std::uint16_t methodBit = 0;
    std::string_view hostName;
    UrlHost host;
    std::string_view pageHost;
    std::string_view url;    // the address as matched: original[0, its size)
    std::string_view lower;  // the same in lower case: lowered[0, its size)

    // Whether the address holds each pair of bytes (PairOf) the rule needs; the address's pairs
    // are read at the first rule asked about.
    bool HasPairs(const std::array<std::uint8_t, 4>& needed) {
        if (!pairsRead) {
            pairs[0] = 1;  // pair 0 stands for any
            for (std::size_t i = 1; i < lower.size(); ++i) {
                const std::uint8_t pair = PairOf(lower[i - 1], lower[i]);
                pairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
            pairsRead = true;
        }
        for (const std::uint8_t pair : needed) {
            if (!(pairs[pair / 64] & (std::uint64_t{1} << (pair % 64)))) {
                return false;
            }
        }
        return true;
    }
    std::uint64_t pairs[4] = {};
    bool pairsRead = false;

    // The kinds of key to look up: those of every group, or of the one group a request is
    // matched against.
    std::uint8_t keyKinds = 0;
    // The index's keys the request's keys found, up to kMaxRequestKeys.
    const IndexKey* keys[kMaxRequestKeys];
    std::size_t keyCount = 0;
    bool keysRead = false;
    bool keysOverflow = false;  // more found: they are looked up again for each group

    // The kinds (wholeHosts_'s flags) of the request's host and its parents in wholeHosts_.
    std::uint8_t hostKinds[kMaxLabels];
    std::size_t hostKindCount = 0;
    bool hostKindsRead = false;

    bool partyRead = false;
    bool thirdParty = false;
    bool sameHost = false;
    HostSide requestSide;
    bool hasDocument = false;      // a document made it: not the browser's own request
    HostSide* pageSide = nullptr;  // the document's: the caller's, or ownDocument
    HostSide ownDocument;

    char original[kMatchedUrlLength];
    char lowered[kMatchedUrlLength];
};

}  // namespace lumaru
