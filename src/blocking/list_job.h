#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "blocking/filter_lists.h"
#include "lists/list_plan.h"
#include "lists/list_update.h"

namespace lumaru {

// One round of work on the filter lists, run on a worker: fetch the lists that are due (or every
// one, or those named), keep what arrives, and build the filters again from the freshest good
// copy of each list as soon as a new copy is kept, or once when a build was asked for. Captures
// only values.
struct ListJob {
    enum class Fetch { kNone, kDue, kAll };
    Fetch fetch = Fetch::kNone;
    std::set<std::string> named;  // fetched whatever `fetch` says
    bool build = false;           // build even when nothing new arrived

    std::vector<PlannedList> plan;
    ListFolders folders;
    ListFetchBounds bounds;
    // Per list id: when it may be tried again after a failure, seconds since 1970.
    std::map<std::string, std::int64_t> retryAt;
    // Per list id: the fingerprint of a far smaller text refused last (ListBaseline::smallerSeen).
    std::map<std::string, std::uint64_t> smallerSeen;
    // The user asked for the fetch ("立即更新"): a far smaller text is taken at once.
    bool userAsked = false;

    // Merges another request into this one: the wider fetch, both lists of names, either build,
    // whether the user asked. The plan and the rest are taken afresh when the job starts.
    void Merge(const ListJob& other);
};

// What a list's check came to.
struct ListChecked {
    std::string id;
    ListUpdate::Result result = ListUpdate::Result::kFailed;
    ListProblem problem;
    std::int64_t at = 0;     // when the check ended, seconds since 1970
    std::int64_t dueAt = 0;  // when the kept copy is due again; 0 when nothing is kept
};

// Where a job reports, each call from the worker's thread, in this order: a list's check begins,
// a list's check ended, the filters were built (with the plan they were built for).
struct ListJobReports {
    std::function<void(const std::string& id)> checking;
    std::function<void(const ListChecked& checked)> checked;
    std::function<void(const std::vector<PlannedList>& plan, BuiltLists built,
                       const std::vector<std::int64_t>& dueAt)>
        built;
};

// Runs the job; `now` gives the time in seconds since 1970. Returns once it is done or the stop
// was requested.
void RunListJob(const ListJob& job, const ListJobReports& reports, std::stop_token stop,
                const std::function<std::int64_t()>& now);

}  // namespace lumaru
