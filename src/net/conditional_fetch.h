#pragma once

// A conditional GET of a whole document that the program keeps a copy of (a filter list): the
// copy's ETag and Last-Modified go out as If-None-Match and If-Modified-Since, so that a source
// that has nothing newer answers "304 Not Modified" without the body. Redirects are followed
// (http and https only); the body may come compressed and counts against the cap as it arrives
// unpacked. Bounded three ways like every fetch: each wait, the whole call, and the body's size
// (a declared Content-Length past the cap ends the call before any body is read).

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/curl_transfer.h"

namespace lumaru {

struct ConditionalRequest {
    std::string etag;          // empty: no If-None-Match
    std::string lastModified;  // empty: no If-Modified-Since
    std::chrono::milliseconds timeout{15000};
    std::chrono::milliseconds deadline{120000};
    std::size_t maxBodyBytes = std::size_t{16} << 20;
};

struct ConditionalAnswer {
    enum class Result {
        kBody,         // a whole 2xx answer: body holds it
        kNotModified,  // 304: the copy the request named is current
        kStatus,       // another final status (404, 500...): status holds it
        kTooLarge,     // the body is, or was declared, larger than the cap
        kTimedOut,     // the server fell silent, or sent too slowly to finish in time
        kCut,          // the answer broke off before its end
        kNoAnswer,     // no connection, or no answer to the request
        kStopped,      // the stop was requested
        kBadAddress,   // not an http or https address
    };
    Result result = Result::kNoAnswer;
    int status = 0;  // the final answer's status, 0 when none arrived
    std::string body;
    std::string etag;          // of a 2xx or 304 answer, empty when it sent none
    std::string lastModified;  // likewise
    std::string contentType;
};

ConditionalAnswer FetchIfChanged(std::string_view address, const ConditionalRequest& request,
                                 std::stop_token stop = {});

}  // namespace lumaru
