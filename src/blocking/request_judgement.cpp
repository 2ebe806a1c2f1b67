#include "blocking/request_judgement.h"

#include <algorithm>
#include <string_view>

#include "blocking/byte_view.h"

namespace lumaru {
namespace {

// Whether two addresses are of one origin: scheme, host and port, however the engine writes the
// rest (an initiator is "http://host/"). Compares the parts as kept, without a copy.
bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.matches(
        b, QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

}  // namespace

QUrl RequestJudge::FrameHolder(const QUrl& url, const QUrl& initiator, const QUrl& topPage) {
    const auto find = [&](const QUrl& frame) -> Frame* {
        for (Frame& kept : frames_) {
            if (kept.used != 0 && SameOrigin(kept.origin, frame) && SameOrigin(kept.top, topPage)) {
                return &kept;
            }
        }
        return nullptr;
    };
    // A load a frame's own page starts names that page: the document that holds the frame is
    // the one its earlier load named.
    QUrl holder = initiator;
    if (const Frame* frame = find(initiator)) {
        holder = frame->holder;
    }
    // The frame's page is the loaded one's from now on; a frame of the holder's own site or the
    // top page's tells nothing new.
    if (!SameOrigin(url, holder) && !SameOrigin(url, topPage)) {
        Frame* kept = find(url);
        if (!kept) {
            kept =
                &*std::min_element(frames_.begin(), frames_.end(),
                                   [](const Frame& a, const Frame& b) { return a.used < b.used; });
        }
        *kept = {topPage, url, holder, ++framesClock_};
    }
    return holder;
}

FilterVerdict RequestJudge::Judge(const NetworkFilter& filter, const QUrl& url,
                                  const QUrl& initiator, const QUrl& topPage, RequestType type,
                                  const QByteArray& method) {
    QUrl holder;
    const QUrl* document = &initiator;
    if (initiator.isEmpty()) {
        document = &topPage;
    } else if (type == RequestType::kSubdocument) {
        holder = FrameHolder(url, initiator, topPage);
        document = &holder;
    }
    if (!last_ || lastFilter_ != &filter || *document != lastDocument_) {
        last_ = &documents_.Get(filter, View(document->toEncoded()));
        lastFilter_ = &filter;
        lastDocument_ = *document;
    }
    const QByteArray address = url.toEncoded();
    return filter.Match({View(address), {}, type, View(method)}, *last_);
}

void RequestJudge::Clear() {
    documents_.Clear();
    frames_ = {};
    last_ = nullptr;
    lastFilter_ = nullptr;
}

}  // namespace lumaru
