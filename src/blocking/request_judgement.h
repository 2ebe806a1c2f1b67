#pragma once

#include <QByteArray>
#include <QUrl>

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
    // requests, the one holding the frame for the frame's own load); empty for the browser's own
    // requests, which are judged by the top-level page.
    FilterVerdict Judge(const NetworkFilter& filter, const QUrl& url, const QUrl& initiator,
                        const QUrl& topPage, RequestType type, const QByteArray& method);

    // Forgets the documents read, as when the filter is swapped for another.
    void Clear();

private:
    DocumentCache documents_;
    // The document of the last request, to pass over encoding the same origin again.
    QUrl lastDocument_;
    const NetworkFilter* lastFilter_ = nullptr;
    const NetworkFilter::Document* last_ = nullptr;
};

}  // namespace lumaru
