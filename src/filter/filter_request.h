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
    // Not requests of a page: a window a page asks to open, matched as the lists mean a pop-up
    // ("$popup"): its address, with the document that opened it as the document.
    kPopup,
    // "$popunder" rules, matched the other way round: the opener's address as the address, the
    // pop-up's as the document.
    kPopunder,
};

inline constexpr std::size_t kRequestTypeCount = 14;

struct FilterRequest {
    // The request's address as the browser sends it (scheme://host/path?query), ASCII.
    std::string_view url;
    // The address of the document that made it, which "domain=" and the party options are about:
    // for a request of a frame the frame's document, for a frame's own load the document that
    // holds the frame, for the browser's own requests the top-level page. May be only an origin
    // ("https://host"). Empty: none.
    std::string_view documentUrl;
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
