#include "net/conditional_fetch.h"

#include <algorithm>

#include "net/url_parts.h"

namespace lumaru {
namespace {

constexpr std::string_view kAgentLines =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) Lumaru\r\n"
    "Accept: text/plain, */*;q=0.5\r\n";

// A validator goes out only when it cannot break the request's head.
bool IsHeaderValue(std::string_view value) {
    return !value.empty() && value.size() <= 1024 &&
           std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The final answer's status, and the value of its first header of that name, as libcurl read
// them; 0 and empty when there are none.
int StatusOf(CURL* easy) {
    long status = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK
               ? static_cast<int>(status)
               : 0;
}

std::string HeaderValue(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    return curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header
               ? std::string(header->value)
               : std::string();
}

}  // namespace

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
    answer.status = StatusOf(transfer.Easy());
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
        answer.contentType = HeaderValue(transfer.Easy(), "Content-Type");
    }
    if (answer.result == Result::kBody || answer.result == Result::kNotModified) {
        answer.etag = HeaderValue(transfer.Easy(), "ETag");
        answer.lastModified = HeaderValue(transfer.Easy(), "Last-Modified");
    }
    return answer;
}

}  // namespace lumaru
