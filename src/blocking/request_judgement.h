#pragma once

#include <QByteArray>
#include <QUrl>
#include <array>
#include <cstdint>

#include "filter/document_cache.h"
#include "filter/filter_request.h"
#include "filter/network_filter.h"

namespace lumaru {

// What the request interceptor asks the filter about each request, from what the browser engine
// tells of it: its address, fully encoded (a host in its ASCII form, as the lists write it); the
// document that made it, which the lists' "domain=" and party options are about; its type and
// method. Documents are read once each: a page's requests come in runs from a few documents.
class RequestJudge {
public:
    // `initiator`: the origin of the document that made the request (a frame's for the frame's
    // requests, the one holding the frame for the frame's first load); empty for the browser's own
    // requests, which are judged by the top-level page. A frame's later loads the frame starts
    // itself (its page sends it on) are judged, as the lists mean them, by the document that
    // holds the frame, as its earlier load told; so is a frame a frame makes, which the engine
    // does not tell apart from the frame's own.
    FilterVerdict Judge(const NetworkFilter& filter, const QUrl& url, const QUrl& initiator,
                        const QUrl& topPage, RequestType type, const QByteArray& method);

    // Forgets the documents read and the frames seen, as when the filter is swapped for another.
    void Clear();

private:
    // A frame of a top-level page seen loading: an address of its page's origin and the document
    // holding it.
    struct Frame {
        QUrl top;
        QUrl origin;
        QUrl holder;
        std::uint64_t used = 0;
    };
    // The document a frame's load is judged by, and what the frames seen learn from it.
    QUrl FrameHolder(const QUrl& url, const QUrl& initiator, const QUrl& topPage);

    DocumentCache documents_;
    // The frames seen last: a page holds a handful.
    std::array<Frame, 8> frames_;
    std::uint64_t framesClock_ = 0;
    // The document of the last request, to pass over encoding the same origin again.
    QUrl lastDocument_;
    const NetworkFilter* lastFilter_ = nullptr;
    const NetworkFilter::Document* last_ = nullptr;
};

}  // namespace lumaru
