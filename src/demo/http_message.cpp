#include "demo/http_message.h"

#include <algorithm>

#include "text/text_search.h"

namespace lumaru::demo {
namespace {

bool IsTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// What the header lines say about keeping the connection.
void ReadConnectionHeaders(std::string_view lines, bool http11, HttpRequest& request) {
    bool close = !http11;
    bool lengthKnown = true;
    while (!lines.empty()) {
        const std::size_t end = std::min(lines.find("\r\n"), lines.size());
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 2, lines.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = Trimmed(line.substr(0, colon));
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (EqualsText(name, "connection", true)) {
            if (EqualsText(value, "close", true)) {
                close = true;
            } else if (EqualsText(value, "keep-alive", true)) {
                close = false;
            }
        } else if (EqualsText(name, "content-length", true)) {
            std::size_t length = 0;
            for (const char c : value) {
                if (c < '0' || c > '9' || length > (std::size_t{1} << 40)) {
                    lengthKnown = false;
                    break;
                }
                length = length * 10 + static_cast<std::size_t>(c - '0');
            }
            request.contentLength = length;
        } else if (EqualsText(name, "transfer-encoding", true)) {
            lengthKnown = false;
        } else if (EqualsText(name, "if-none-match", true)) {
            request.ifNoneMatch = std::string(value.substr(0, 256));
        } else if (EqualsText(name, "range", true)) {
            request.range = std::string(value.substr(0, 256));
        }
    }
    request.keepAlive = !close && lengthKnown;
}

}  // namespace

std::optional<HttpRequest> ParseRequestHead(std::string_view head) {
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0) {
        return std::nullopt;
    }
    const std::size_t secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = line.substr(secondSpace + 1);
    for (char c : method) {
        if (!IsTokenChar(c)) {
            return std::nullopt;
        }
    }
    if (target.empty() || target.front() != '/' || version.substr(0, 5) != "HTTP/") {
        return std::nullopt;
    }
    HttpRequest request;
    request.method = method;
    request.target = target;
    const std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string_view::npos) {
        request.query = target.substr(question + 1);
    }
    if (lineEnd != std::string_view::npos) {
        ReadConnectionHeaders(head.substr(lineEnd + 2), version == "HTTP/1.1", request);
    }
    return request;
}

std::string SerializeReply(const HttpReply& reply, bool headRequest, bool keepAlive) {
    std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                        std::string(ReasonPhrase(reply.status)) + "\r\n";
    bytes += "Content-Type: " + reply.contentType + "\r\n";
    bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (!reply.etag.empty()) {
        bytes += "ETag: " + reply.etag + "\r\n";
    }
    if (reply.acceptsRanges) {
        bytes += "Accept-Ranges: bytes\r\n";
    }
    if (!reply.contentRange.empty()) {
        bytes += "Content-Range: " + reply.contentRange + "\r\n";
    }
    if (!reply.lastModified.empty()) {
        bytes += "Last-Modified: " + reply.lastModified + "\r\n";
    }
    bytes += "Cache-Control: no-store\r\nConnection: ";
    bytes += keepAlive ? "keep-alive\r\n\r\n" : "close\r\n\r\n";
    if (!headRequest) {
        bytes += reply.body;
    }
    return bytes;
}

namespace {

// A decimal number of at most 15 digits, the whole text.
std::optional<std::size_t> ReadOffset(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace

HttpReply RangedReply(const HttpRequest& request, std::string_view contentType,
                      std::string_view body) {
    HttpReply reply;
    reply.contentType = std::string(contentType);
    reply.acceptsRanges = true;
    constexpr std::string_view kUnit = "bytes=";
    const std::string_view range = request.range;
    const std::size_t dash = range.find('-');
    if (range.substr(0, kUnit.size()) != kUnit || dash == std::string_view::npos ||
        range.find(',') != std::string_view::npos) {
        reply.body = std::string(body);
        return reply;
    }
    const std::string_view from = range.substr(kUnit.size(), dash - kUnit.size());
    const std::string_view to = range.substr(dash + 1);
    const std::size_t size = body.size();
    std::optional<std::size_t> first = ReadOffset(from);
    std::optional<std::size_t> last =
        to.empty() ? std::optional<std::size_t>(size - 1) : ReadOffset(to);
    if (from.empty() && last) {  // the last N bytes
        first = size - std::min(*last, size);
        last = size - 1;
    }
    if (first && last && *first >= size) {
        reply.status = 416;
        reply.contentRange = "bytes */" + std::to_string(size);
        return reply;
    }
    if (!first || !last || *last < *first) {
        reply.body = std::string(body);
        return reply;
    }
    last = std::min(*last, size - 1);
    reply.status = 206;
    reply.contentRange = "bytes " + std::to_string(*first) + "-" + std::to_string(*last) + "/" +
                         std::to_string(size);
    reply.body = std::string(body.substr(*first, *last - *first + 1));
    return reply;
}

}  // namespace lumaru::demo
