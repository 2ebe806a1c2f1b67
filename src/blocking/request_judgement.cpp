#include "blocking/request_judgement.h"

#include <algorithm>
#include <string_view>

#include "blocking/byte_view.h"

namespace lumaru {
namespace {

// The address as an origin: its scheme, host and port alone, however the engine writes it.
QUrl OriginOf(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                        QUrl::RemoveFragment);
}

}  // namespace

QUrl RequestJudge::FrameHolder(const QUrl& url, const QUrl& initiator, const QUrl& topPage) {
    const QUrl top = OriginOf(topPage);
    const QUrl origin = OriginOf(url);
    const auto find = [&](const QUrl& frameOrigin) -> Frame* {
        for (Frame& frame : frames_) {
            if (frame.used != 0 && frame.origin == frameOrigin && frame.top == top) {
                return &frame;
            }
        }
        return nullptr;
    };
    // A load a frame's own page starts names that page: the document that holds the frame is
    // the one its earlier load named.
    const QUrl from = OriginOf(initiator);
    QUrl holder = from;
    if (const Frame* frame = find(from)) {
        holder = frame->holder;
    }
    // The frame's page is the loaded one's from now on; a frame of the holder's own site or the
    // top page's tells nothing new.
    if (origin != holder && origin != top) {
        Frame* kept = find(origin);
        if (!kept) {
            kept =
                &*std::min_element(frames_.begin(), frames_.end(),
                                   [](const Frame& a, const Frame& b) { return a.used < b.used; });
        }
        *kept = {top, origin, holder, ++framesClock_};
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
