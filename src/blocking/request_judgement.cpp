#include "blocking/request_judgement.h"

#include <string_view>

namespace lumaru {
namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

FilterVerdict RequestJudge::Judge(const NetworkFilter& filter, const QUrl& url,
                                  const QUrl& initiator, const QUrl& topPage, RequestType type,
                                  const QByteArray& method) {
    const QUrl& document = initiator.isEmpty() ? topPage : initiator;
    if (!last_ || lastFilter_ != &filter || document != lastDocument_) {
        last_ = &documents_.Get(filter, View(document.toEncoded()));
        lastFilter_ = &filter;
        lastDocument_ = document;
    }
    const QByteArray address = url.toEncoded();
    return filter.Match({View(address), {}, type, View(method)}, *last_);
}

void RequestJudge::Clear() {
    documents_.Clear();
    last_ = nullptr;
    lastFilter_ = nullptr;
}

}  // namespace lumaru
