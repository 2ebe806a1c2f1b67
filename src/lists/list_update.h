#pragma once

// Keeping one filter list current: when its copy is due, fetching a newer one (conditionally,
// from its home and then its other addresses), and taking it only when it is a filter list.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "lists/kept_list.h"
#include "lists/list_plan.h"
#include "lists/list_text.h"

namespace lumaru {

// How a fetch of a list is bounded.
struct ListFetchBounds {
    std::chrono::milliseconds timeout{15000};   // connecting, and each silence of the server
    std::chrono::milliseconds deadline{60000};  // each address, from the request to the last byte
    ListLimits limits;
};

// Why a list could not be brought up to date.
enum class ListFailure : std::uint8_t {
    kNone,
    kBadAddress,  // neither an http(s) address nor a file
    kNoAnswer,    // no connection, or no answer
    kTimedOut,    // the server fell silent, or sent too slowly to finish in time
    kCut,         // the answer broke off halfway
    kTooLarge,    // past the size limit
    kHttpStatus,  // an error status (`status`)
    kUnreadable,  // a local file that cannot be read
    kNotAList,    // the text is no filter list (`check` says why)
    kNotSaved,    // the new copy could not be written to the user's data folder
};

struct ListProblem {
    ListFailure failure = ListFailure::kNone;
    int status = 0;
    ListCheck check;
    std::string address;  // where it happened
};

struct ListUpdate {
    enum class Result {
        kNew,      // a newer copy arrived and passed the checks: keptBytes is the file to keep
        kCurrent,  // the kept copy is current (a 304, or the same text): checkBytes says so
        kFailed,   // problem says why; the copy in use stays
        kStopped,
    };
    Result result = Result::kFailed;
    std::string keptBytes;   // kNew: the kept copy's file (kept_list.h)
    std::string checkBytes;  // kCurrent: the file of its check, beside the copy's
    ListProblem problem;
};

// Fetches the list from its addresses in order until one gives a filter list or says that the
// kept copy is current (with the validators it gives then). The kept copy's validators go out
// only to the address it came from. A text is weighed against the copy in use (`baseline`): an
// older version of the list, or a far smaller one the baseline does not take, fails at that
// address and the next is asked. `now` is in seconds since 1970.
ListUpdate UpdateList(const PlannedList& list, const std::optional<KeptListFile>& kept,
                      const ListBaseline& baseline, std::int64_t now, const ListFetchBounds& bounds,
                      std::stop_token stop = {});

// When the kept copy is due for a check: its last check plus how long the list says it stays
// current (kDefaultExpiry when it says nothing). Without a kept copy, at once.
std::int64_t DueAt(const std::optional<KeptListFile>& kept);

// How long to wait before trying a list again after `failures` failures in a row: 5 minutes,
// doubling each time, 6 hours at most.
std::chrono::seconds RetryDelay(int failures);

// How long to wait before the clock is read again for the lists' next round of checks, due at
// `next` (seconds since 1970): until then, but not before `notBefore`, and an hour at most. A
// waiting timer stops while the machine sleeps, so a longer wait would slip by the whole sleep;
// each wake compares the clock with `next` again.
std::chrono::seconds WaitForChecks(std::int64_t next, std::int64_t now, std::int64_t notBefore);

}  // namespace lumaru
