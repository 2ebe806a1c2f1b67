#include "lists/list_update.h"

#include <algorithm>
#include <fstream>

#include "net/conditional_fetch.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;

// A local list, whole, up to the limit; nothing when it cannot be read or is larger.
std::optional<std::string> ReadLocalList(const std::string& path, std::size_t maxBytes,
                                         bool& tooLarge) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char chunk[64 * 1024];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (text.size() > maxBytes) {
            tooLarge = true;
            return std::nullopt;
        }
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return text;
}

ListFailure FailureOf(ConditionalAnswer::Result result) {
    using Result = ConditionalAnswer::Result;
    switch (result) {
        case Result::kStatus:
            return ListFailure::kHttpStatus;
        case Result::kTooLarge:
            return ListFailure::kTooLarge;
        case Result::kTimedOut:
            return ListFailure::kTimedOut;
        case Result::kCut:
            return ListFailure::kCut;
        case Result::kBadAddress:
            return ListFailure::kBadAddress;
        default:
            return ListFailure::kNoAnswer;
    }
}

ListUpdate Failed(ListProblem problem) {
    ListUpdate update;
    update.result = ListUpdate::Result::kFailed;
    update.problem = std::move(problem);
    return update;
}

// The kept copy is current, as the source at `address` said, with the validators that go out
// with the next request.
ListUpdate Current(const KeptListFile& kept, std::string address, std::string etag,
                   std::string lastModified, std::int64_t now) {
    KeptListCheck check;
    check.fetched = kept.info.fetched;
    check.checked = now;
    check.address = std::move(address);
    check.etag = std::move(etag);
    check.lastModified = std::move(lastModified);
    ListUpdate update;
    update.result = ListUpdate::Result::kCurrent;
    update.checkBytes = KeptCheckBytes(check);
    return update;
}

ListUpdate Fresh(KeptListInfo info, std::string_view text, std::int64_t now) {
    info.fetched = now;
    info.checked = now;
    ListUpdate update;
    update.result = ListUpdate::Result::kNew;
    update.keptBytes = KeptListBytes(info, text);
    return update;
}

ListUpdate UpdateFromFile(const std::string& address, const std::optional<KeptListFile>& kept,
                          const ListBaseline& baseline, std::int64_t now,
                          const ListFetchBounds& bounds) {
    ListProblem problem;
    problem.address = address;
    bool tooLarge = false;
    const std::optional<std::string> text =
        ReadLocalList(address.substr(kFileScheme.size()), bounds.limits.maxBytes, tooLarge);
    if (!text) {
        problem.failure = tooLarge ? ListFailure::kTooLarge : ListFailure::kUnreadable;
        return Failed(std::move(problem));
    }
    if (kept && kept->info.address == address && kept->text == *text) {
        return Current(*kept, address, kept->info.etag, kept->info.lastModified, now);
    }
    problem.check = CheckListText(*text, {}, bounds.limits, baseline);
    if (!problem.check.Accepted()) {
        problem.failure = ListFailure::kNotAList;
        return Failed(std::move(problem));
    }
    KeptListInfo info;
    info.address = address;
    return Fresh(std::move(info), *text, now);
}

}  // namespace

ListUpdate UpdateList(const PlannedList& list, const std::optional<KeptListFile>& kept,
                      const ListBaseline& baseline, std::int64_t now, const ListFetchBounds& bounds,
                      std::stop_token stop) {
    std::optional<ListProblem> first;
    for (const std::string& address : list.addresses) {
        if (stop.stop_requested()) {
            break;
        }
        ListProblem problem;
        problem.address = address;
        if (!IsListAddress(address)) {
            problem.failure = ListFailure::kBadAddress;
        } else if (address.starts_with(kFileScheme)) {
            return UpdateFromFile(address, kept, baseline, now, bounds);
        } else {
            ConditionalRequest request;
            if (kept && kept->info.address == address) {
                request.etag = kept->info.etag;
                request.lastModified = kept->info.lastModified;
            }
            request.timeout = bounds.timeout;
            request.deadline = bounds.deadline;
            request.maxBodyBytes = bounds.limits.maxBytes;
            ConditionalAnswer answer = FetchIfChanged(address, request, stop);
            using Result = ConditionalAnswer::Result;
            if (answer.result == Result::kStopped) {
                ListUpdate stopped;
                stopped.result = ListUpdate::Result::kStopped;
                return stopped;
            }
            if (answer.result == Result::kNotModified && kept && kept->info.address == address) {
                // The validators the source gives now, where it gives any.
                return Current(*kept, address,
                               answer.etag.empty() ? kept->info.etag : std::move(answer.etag),
                               answer.lastModified.empty() ? kept->info.lastModified
                                                           : std::move(answer.lastModified),
                               now);
            }
            if (answer.result == Result::kBody && kept && kept->text == answer.body) {
                // The same text again, from a source without validators: nothing new to build.
                return Current(*kept, address, std::move(answer.etag),
                               std::move(answer.lastModified), now);
            }
            if (answer.result == Result::kBody) {
                problem.check = CheckListText(answer.body, CharsetOfContentType(answer.contentType),
                                              bounds.limits, baseline);
                if (problem.check.Accepted()) {
                    KeptListInfo info;
                    info.address = address;
                    info.etag = answer.etag;
                    info.lastModified = answer.lastModified;
                    return Fresh(std::move(info), answer.body, now);
                }
                problem.failure = ListFailure::kNotAList;
            } else if (answer.result == Result::kNotModified) {
                // A 304 to a request without validators answers nothing.
                problem.failure = ListFailure::kNoAnswer;
            } else {
                problem.failure = FailureOf(answer.result);
                problem.status = answer.status;
            }
        }
        // The home's reason is the one to tell; a copy elsewhere is only a fallback.
        if (!first) {
            first = std::move(problem);
        }
    }
    if (stop.stop_requested()) {
        ListUpdate stopped;
        stopped.result = ListUpdate::Result::kStopped;
        return stopped;
    }
    if (!first) {
        ListProblem none;
        none.failure = ListFailure::kBadAddress;
        return Failed(std::move(none));
    }
    return Failed(std::move(*first));
}

std::int64_t DueAt(const std::optional<KeptListFile>& kept) {
    if (!kept) {
        return 0;
    }
    const std::chrono::seconds expires =
        ReadListHeader(kept->text).expires.value_or(kDefaultExpiry);
    return std::max(kept->info.checked, kept->info.fetched) + expires.count();
}

std::chrono::seconds WaitForChecks(std::int64_t next, std::int64_t now, std::int64_t notBefore) {
    const std::int64_t wait = std::max(next, notBefore) - now;
    return std::chrono::seconds(std::clamp<std::int64_t>(wait, 0, 3600));
}

std::chrono::seconds RetryDelay(int failures) {
    std::chrono::seconds delay = 5min;
    for (int i = 1; i < failures && delay < 6h; ++i) {
        delay *= 2;
    }
    return std::min<std::chrono::seconds>(delay, 6h);
}

}  // namespace lumaru
