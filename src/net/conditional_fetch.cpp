#include "net/conditional_fetch.h"

#include <algorithm>

#include "net/url_parts.h"

namespace lumaru {
namespace {

constexpr std::string_view kAgentLines =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) Lumaru\r\n"
    "Accept: text/plain, */*;q=0.5\r\n";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// A validator goes out only when it cannot break the request's head.
bool IsHeaderValue(std::string_view value) {
    return !value.empty() && value.size() <= 1024 &&
           std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

int StatusOf(std::string_view head) {
    const std::size_t space = head.find(' ');
    int code = 0;
    for (std::size_t i = space + 1; space != std::string_view::npos && i < head.size() &&
                                    i < space + 4 && head[i] >= '0' && head[i] <= '9';
         ++i) {
        code = code * 10 + (head[i] - '0');
    }
    return code;
}

}  // namespace

std::string ResponseHeaderValue(std::string_view head, std::string_view name) {
    std::size_t start = head.find('\n');  // past the status line
    while (start != std::string_view::npos && start + 1 < head.size()) {
        ++start;
        const std::size_t end = std::min(head.find('\n', start), head.size());
        std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && SameNoCase(line.substr(0, colon), name)) {
            line.remove_prefix(colon + 1);
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos) {
                return {};
            }
            const std::size_t last = line.find_last_not_of(" \t\r");
            return std::string(line.substr(first, last - first + 1));
        }
        start = end < head.size() ? end : std::string_view::npos;
    }
    return {};
}

ConditionalAnswer FetchIfChanged(std::string_view address, const ConditionalRequest& request,
                                 std::stop_token stop) {
    using Result = ConditionalAnswer::Result;
    ConditionalAnswer answer;
    if (!IsPlainWebAddress(address)) {
        answer.result = Result::kBadAddress;
        return answer;
    }
    std::string headers(kAgentLines);
    if (IsHeaderValue(request.etag)) {
        headers.append("If-None-Match: ").append(request.etag).append("\r\n");
    }
    if (IsHeaderValue(request.lastModified)) {
        headers.append("If-Modified-Since: ").append(request.lastModified).append("\r\n");
    }
    const std::string url(address);
    const std::size_t cap = std::min(request.maxBodyBytes, CurlTransfer::kMaxBodyBytes);
    CurlTransfer transfer;
    const bool ready = transfer.Valid() && transfer.Set(CURLOPT_URL, url.c_str()) &&
                       transfer.SetMethod("GET", nullptr) && transfer.SetHeaderBlock(headers) &&
                       transfer.SetTimeout(request.timeout) && transfer.SetFollowRedirects(true) &&
                       // Whatever compression libcurl can unpack; the cap counts unpacked bytes.
                       transfer.Set(CURLOPT_ACCEPT_ENCODING, "") &&
                       transfer.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
    if (!ready) {
        answer.result = Result::kNoAnswer;
        return answer;
    }
    transfer.SetDeadline(request.deadline);
    transfer.SetBodyCap(cap);
    const TransferOutcome outcome = transfer.Perform(std::move(stop));
    const std::string& head = transfer.ResponseHeaders();
    answer.status = StatusOf(head);
    if (outcome == TransferOutcome::kStopped) {
        answer.result = Result::kStopped;
    } else if (outcome == TransferOutcome::kTooLarge ||
               transfer.Code() == CURLE_FILESIZE_EXCEEDED) {
        answer.result = Result::kTooLarge;
    } else if (transfer.Code() == CURLE_OPERATION_TIMEDOUT) {
        answer.result = Result::kTimedOut;
    } else if (outcome == TransferOutcome::kBodyCut) {
        answer.result = Result::kCut;
    } else if (outcome != TransferOutcome::kComplete || answer.status == 0) {
        answer.result = Result::kNoAnswer;
    } else if (answer.status == 304) {
        answer.result = Result::kNotModified;
    } else if (answer.status < 200 || answer.status >= 300) {
        answer.result = Result::kStatus;
    } else {
        answer.result = Result::kBody;
        answer.body = std::move(transfer.Body());
        answer.contentType = ResponseHeaderValue(head, "Content-Type");
    }
    if (answer.result == Result::kBody || answer.result == Result::kNotModified) {
        answer.etag = ResponseHeaderValue(head, "ETag");
        answer.lastModified = ResponseHeaderValue(head, "Last-Modified");
    }
    return answer;
}

}  // namespace lumaru
