#pragma once

// The documents a stream of requests comes from, each read once. A page's requests come in runs
// from a handful of documents (the page and its frames), so a few read documents, kept by their
// address, spare nearly every request reading its own. Allocates nothing; one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/network_filter.h"

namespace lumaru {

class DocumentCache {
public:
    // The document at the address (may be empty: none), read by `filter`: one kept, or read now
    // in place of the one used longest ago. The reference holds until the next call.
    const NetworkFilter::Document& Get(const NetworkFilter& filter, std::string_view url) noexcept;

    // Forgets every document, as when the filter is swapped for another.
    void Clear() noexcept;

private:
    static constexpr std::size_t kEntries = 4;
    // Documents are origins ("https://host:port"); a longer address is read each time.
    static constexpr std::size_t kMaxAddress = 320;

    struct Entry {
        const NetworkFilter* filter = nullptr;  // none: empty
        std::uint64_t used = 0;
        std::size_t length = 0;
        char address[kMaxAddress];
        NetworkFilter::Document document;
    };

    std::array<Entry, kEntries> entries_;
    std::uint64_t clock_ = 0;
    NetworkFilter::Document unkept_;  // for an address too long to keep
};

}  // namespace lumaru
