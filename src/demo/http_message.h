#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaru::demo {

// One request as the demo server needs it: the request line, and from the header lines only what
// keeping the connection takes.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent, e.g. "/route/0?url=http://x/y.html"
    std::string path;    // target up to the first '?'
    std::string query;   // target after the first '?', empty when there is none
    // Whether the client keeps the connection for another request: HTTP/1.1 unless it says
    // "Connection: close", HTTP/1.0 only with "Connection: keep-alive"; never with a body whose
    // length is not given.
    bool keepAlive = false;
    std::size_t contentLength = 0;  // the body's bytes after the head, to be passed over
    std::string ifNoneMatch = {};   // the ETag of the copy the client keeps, when it names one
    std::string range = {};         // the Range header's value, when there is one
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // Wait this long before answering, as a slow site does.
    std::chrono::milliseconds delay{0};
    // Never answer: hold the connection until the client hangs up or the server stops, as a site
    // that accepts and then says nothing does.
    bool hang = false;
    // Validators of the body, sent when not empty, as a list server sends them.
    std::string etag = {};
    std::string lastModified = {};
    // A part of a whole ("bytes first-last/total"), sent with status 206; a reply that can be
    // asked for in parts says so.
    std::string contentRange = {};
    bool acceptsRanges = false;
};

// The reply of a file that a player asks for in parts, as a video's server answers a seek: the
// bytes a "bytes=first-[last]" or "bytes=-suffix" range names (206), the whole file for no range
// or one that is not understood (200), and 416 for one that starts past the end.
HttpReply RangedReply(const HttpRequest& request, std::string_view contentType,
                      std::string_view body);

// Largest request head (request line and header lines) the server reads.
inline constexpr std::size_t kMaxRequestHead = 16 * 1024;

// Reads the request line of a complete head (everything up to and including the blank line).
// nullopt when the line is not "METHOD TARGET HTTP/x.y" or the target does not start with '/'.
std::optional<HttpRequest> ParseRequestHead(std::string_view head);

// The bytes of a whole response: status line, Content-Type, Content-Length, "Connection: close" (or
// "keep-alive"), blank line, and the body unless the request was HEAD.
std::string SerializeReply(const HttpReply& reply, bool headRequest, bool keepAlive = false);

}  // namespace lumaru::demo
