#pragma once

// NetworkFilter's view of one request, for network_filter.cpp alone: the address as matched, its
// host's side and its document's, read once, and what only some rules ask read when first asked.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "filter/host_name.h"
#include "filter/host_of_url.h"
#include "filter/host_side.h"
#include "filter/network_filter.h"
#include "filter/network_rule.h"
#include "filter/url_pattern.h"

namespace lumaru {

// Addresses are matched as at most this many of their bytes, lower-cased on the stack: matching
// never allocates, and the cost of a pattern rule stays bounded however long an address is.
// Longer addresses are rare (tracking beacons with whole pages in their query); of one, its first
// kMatchedStart bytes (its host, which the most rules are about, and what follows it) and its last
// ones (its file, which "|" and padding are about) are matched, with the gap between them kept.
inline constexpr std::size_t kMatchedUrlLength = 4096;
inline constexpr std::size_t kMatchedStart = 3072;
// The most tokens an address as matched holds: one at every other byte.
inline constexpr std::size_t kMaxTokens = kMatchedUrlLength / 2 + 1;
// The most keys of the index one request can find: a token each, and each label of its host and of
// its page's host, by name and under its public suffix.
inline constexpr std::size_t kMaxRequestKeys = kMaxTokens + 4 * kMaxLabels;
// Up to this many keys found are told apart by comparing each with all; more are kept in a hash
// set, made when the first key past them is found.
inline constexpr std::size_t kKeysComparedWhole = 16;
inline constexpr std::size_t kKeySlots = std::bit_ceil(kMaxRequestKeys * 3 / 2);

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
        // The address as matched (its start and its end when it is longer), with its host's
        // trailing dot left out ("https://ads.example./") and its host in lower case, which name
        // the same host even for "$match-case"; and all of it in lower case.
        const bool cut = request.url.size() > kMatchedUrlLength;
        const std::string_view given =
            request.url.substr(0, cut ? kMatchedStart : kMatchedUrlLength);
        hostName = HostOfUrl(given);
        if (!hostName.empty()) {
            host.begin = static_cast<std::size_t>(hostName.data() - given.data());
            host.end = host.begin + hostName.size();
            host.literal = IsAddressLiteral(hostName);
        }
        const bool dropDot = hostName.ends_with('.');
        const std::size_t dot = dropDot ? host.end - 1 : given.size();
        std::copy(given.begin(), given.begin() + dot, original);
        std::size_t size = dot;
        if (dropDot) {
            std::copy(given.begin() + dot + 1, given.end(), original + dot);
            size = given.size() - 1;
        }
        for (std::size_t i = host.begin; i < std::min(host.end, dot); ++i) {
            original[i] = AsciiLower(original[i]);
        }
        if (cut) {
            const std::string_view end =
                request.url.substr(request.url.size() - kMatchedUrlLength + kMatchedStart);
            gap = size;
            size = std::copy(end.begin(), end.end(), original + size) - original;
        }
        std::transform(original, original + size, lowered, [](char c) { return AsciiLower(c); });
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
    // Where the middle of a longer address was left out, between its start and its end in url
    // and lower; npos when nothing was.
    std::size_t gap = std::string_view::npos;
    std::string_view pageHost;
    std::string_view url;    // the address as matched: original[0, its size)
    std::string_view lower;  // the same in lower case: lowered[0, its size)

    // Whether the address holds each pair of bytes (PairOf) the rule needs; the address's pairs
    // are read at the first rule asked about.
    bool HasPairs(const std::array<std::uint8_t, 4>& needed) {
        if (!pairsRead) {
            std::fill(std::begin(pairs), std::end(pairs), false);
            pairs[0] = true;  // pair 0 stands for any
            for (std::size_t i = 1; i < lower.size(); ++i) {
                pairs[PairOf(lower[i - 1], lower[i])] = true;
            }
            pairsRead = true;
        }
        return pairs[needed[0]] && pairs[needed[1]] && pairs[needed[2]] && pairs[needed[3]];
    }
    // Keeps a key of the index the request's keys found, once however often they find it (a word
    // an address repeats a thousand times tries its rules once), and where the token that found
    // it starts (npos for a host's label).
    void KeepKey(const IndexKey& key, const IndexKey* first, std::size_t tokenStart) {
        std::size_t number = keyCount;
        if (keyCount < kKeysComparedWhole) {
            number = static_cast<std::size_t>(std::find(keys, keys + keyCount, &key) - keys);
            if (number == keyCount) {
                keys[keyCount++] = &key;
            }
        } else {
            if (keyCount == kKeysComparedWhole && !keySlotsMade) {
                std::fill(std::begin(keySlots), std::end(keySlots), std::uint16_t{0});
                for (std::size_t i = 0; i < keyCount; ++i) {
                    *KeySlot(*keys[i], first) = static_cast<std::uint16_t>(i + 1);
                }
                keySlotsMade = true;
            }
            std::uint16_t* slot = KeySlot(key, first);
            if (*slot == 0) {
                keys[keyCount] = &key;
                *slot = static_cast<std::uint16_t>(++keyCount);
            }
            number = *slot - 1u;
        }
        if (tokenStart != std::string_view::npos) {
            tokenKeys[tokenCount] = static_cast<std::uint16_t>(number);
            tokenStarts[tokenCount] = static_cast<std::uint16_t>(tokenStart);
            ++tokenCount;
        }
    }

    // Where the tokens that found key number `key` start in the address, in order.
    std::span<const std::uint16_t> TokenStarts(std::size_t key) {
        if (!tokensSorted) {
            // Sorted by key: counted per key, each key's run ended, then each start placed from
            // the back of its key's run, so that a key's starts stay ascending and
            // keyTokens[key + 1] ends up where its run begins.
            std::fill(keyTokens, keyTokens + keyCount + 2, std::uint16_t{0});
            for (std::size_t i = 0; i < tokenCount; ++i) {
                ++keyTokens[tokenKeys[i] + 1];
            }
            for (std::size_t k = 1; k <= keyCount; ++k) {
                keyTokens[k] = static_cast<std::uint16_t>(keyTokens[k] + keyTokens[k - 1]);
            }
            keyTokens[keyCount + 1] = static_cast<std::uint16_t>(tokenCount);
            for (std::size_t i = tokenCount; i-- > 0;) {
                byKey[--keyTokens[tokenKeys[i] + 1]] = tokenStarts[i];
            }
            tokensSorted = true;
        }
        return {byKey + keyTokens[key + 1], byKey + keyTokens[key + 2]};
    }

    // The slot of the key's hash set that holds it, or the empty one where it goes.
    std::uint16_t* KeySlot(const IndexKey& key, const IndexKey* first) {
        const auto number = static_cast<std::uint32_t>(&key - first);
        for (std::size_t at = (number * 0x9E3779B1u) >> (32 - std::countr_zero(kKeySlots));;
             at = (at + 1) % kKeySlots) {
            if (keySlots[at] == 0 || keys[keySlots[at] - 1] == &key) {
                return &keySlots[at];
            }
        }
    }

    // Not found by a key: the rules tried for every request of a type.
    static constexpr std::size_t kUnkeyed = SIZE_MAX;

    // What is read when first asked for. The scalars first, side by side, the arrays after them,
    // the largest last: a short address touches few of their pages.
    // The kinds of key to look up: those of every group, or of the one group a request is
    // matched against.
    std::uint8_t keyKinds = 0;
    bool pairsRead = false;
    bool keysRead = false;
    bool keySlotsMade = false;
    bool tokensSorted = false;
    bool hostKindsRead = false;
    bool partyRead = false;
    bool thirdParty = false;
    bool sameHost = false;
    bool hasDocument = false;  // a document made it: not the browser's own request
    std::size_t keyCount = 0;
    std::size_t tokenCount = 0;
    std::size_t hostKindCount = 0;
    HostSide* pageSide = nullptr;  // the document's: the caller's, or ownDocument

    bool pairs[256];
    // The kinds (wholeHosts_'s flags) of the request's host and its parents in wholeHosts_.
    std::uint8_t hostKinds[kMaxLabels];
    HostSide requestSide;
    HostSide ownDocument;
    char original[kMatchedUrlLength];
    char lowered[kMatchedUrlLength];
    // The index's keys the request's keys found, each once, numbered in the order found.
    const IndexKey* keys[kMaxRequestKeys];
    // The tokens that found a key, in the order they stand: the key's number and the start.
    std::uint16_t tokenKeys[kMaxTokens];
    std::uint16_t tokenStarts[kMaxTokens];
    // The same starts sorted by key when first asked for: key k's are
    // byKey[keyTokens[k + 1], keyTokens[k + 2]).
    std::uint16_t byKey[kMaxTokens];
    std::uint16_t keyTokens[kMaxRequestKeys + 2];
    std::uint16_t keySlots[kKeySlots];  // of keys: its number + 1, 0 for none
};

}  // namespace lumaru
