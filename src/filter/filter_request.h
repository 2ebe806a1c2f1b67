#pragma once

// What the network filter is asked about one request, and what it answers.

#include <cstdint>
#include <string_view>

namespace lumaru {

// The kind of resource a request fetches, as the browser tells it.
enum class RequestType : std::uint8_t {
    kDocument,     // a page in a tab or window
    kSubdocument,  // a page in a frame
    kScript,
    kStylesheet,
    kImage,
    kMedia,  // audio and video
    kFont,
    kXmlHttpRequest,  // also fetch()
    kPing,            // <a ping>, navigator.sendBeacon()
    kWebsocket,
    kObject,  // plug-in content
    kOther,
};

inline constexpr std::size_t kRequestTypeCount = 12;

struct FilterRequest {
    // The request's address as the browser sends it (scheme://host/path?query), ASCII.
    std::string_view url;
    // The address of the page that made it; may be only an origin ("https://host"). Empty: none.
    std::string_view pageUrl;
    RequestType type = RequestType::kOther;
    // The HTTP method, in any letter case.
    std::string_view method = "GET";
};

struct FilterVerdict {
    enum class Action : std::uint8_t {
        kNone,      // no rule blocks it
        kBlock,     // a block rule matched and no exception did
        kAllow,     // an exception matched a request a block matched too
        kRedirect,  // blocked, and answered with `resource`
    };
    Action action = Action::kNone;
    // For kRedirect: the file name of the resource in uBlock Origin's web_accessible_resources
    // folder, e.g. "noop.js". Points into static storage.
    std::string_view resource;
};

}  // namespace lumaru
