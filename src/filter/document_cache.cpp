#include "filter/document_cache.h"

#include <algorithm>

namespace lumaru {

const NetworkFilter::Document& DocumentCache::Get(const NetworkFilter& filter,
                                                  std::string_view url) noexcept {
    ++clock_;
    if (url.size() > kMaxAddress) {
        filter.ReadDocument(url, unkept_);
        return unkept_;
    }
    Entry* oldest = &entries_[0];
    for (Entry& entry : entries_) {
        if (entry.filter == &filter && std::string_view(entry.address, entry.length) == url) {
            entry.used = clock_;
            return entry.document;
        }
        if (entry.used < oldest->used) {
            oldest = &entry;
        }
    }
    std::copy(url.begin(), url.end(), oldest->address);
    oldest->length = url.size();
    oldest->filter = &filter;
    oldest->used = clock_;
    filter.ReadDocument(url, oldest->document);
    return oldest->document;
}

void DocumentCache::Clear() noexcept {
    for (Entry& entry : entries_) {
        entry.filter = nullptr;
        entry.used = 0;
    }
}

}  // namespace lumaru
