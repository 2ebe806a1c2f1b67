#include "blocking/list_job.h"

#include <QFile>
#include <algorithm>

#include "lists/kept_list.h"
#include "lists/list_text.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

bool Wanted(const ListJob& job, const PlannedList& list, std::int64_t dueAt, std::int64_t now) {
    if (!list.enabled || list.addresses.empty()) {
        return false;
    }
    if (job.fetch == ListJob::Fetch::kAll || job.named.contains(list.id)) {
        return true;
    }
    if (job.fetch == ListJob::Fetch::kNone) {
        return false;
    }
    const auto retry = job.retryAt.find(list.id);
    const std::int64_t retryAt = retry == job.retryAt.end() ? 0 : retry->second;
    return now >= std::max(dueAt, retryAt);
}

// Checks one list; true when a newer copy was kept.
bool CheckList(const ListJob& job, const PlannedList& list, const ListJobReports& reports,
               std::stop_token stop, const std::function<std::int64_t()>& now) {
    QByteArray keptBytes;
    std::optional<KeptListFile> kept = ReadKeptCopy(job.folders.kept, list.id, keptBytes);
    if (!Wanted(job, list, DueAt(kept), now())) {
        return false;
    }
    reports.checking(list.id);
    // The copy in use is what a new one is weighed against.
    ListBaseline baseline;
    {
        const LoadedList inUse = LoadListInUse(list, job.folders);
        baseline.rules = CountRules(inUse.text);
        baseline.header = ReadListHeader(inUse.text);
    }
    if (const auto seen = job.smallerSeen.find(list.id); seen != job.smallerSeen.end()) {
        baseline.smallerSeen = seen->second;
    }
    baseline.userAsked = job.userAsked;
    ListUpdate update = UpdateList(list, kept, baseline, now(), job.bounds, stop);
    if (update.result == ListUpdate::Result::kStopped) {
        return false;
    }
    ListChecked checked;
    checked.id = list.id;
    checked.result = update.result;
    checked.problem = update.problem;
    checked.dueAt = DueAt(kept);
    // A new copy replaces the kept one and its check; a check of the kept copy writes its own
    // small file alone.
    const QString path = KeptListPath(job.folders.kept, list.id);
    const QString checkPath = KeptCheckPath(job.folders.kept, list.id);
    bool saved = true;
    if (update.result == ListUpdate::Result::kNew) {
        saved = WriteFileAtomically(path, QByteArray::fromStdString(update.keptBytes)) &&
                (!QFile::exists(checkPath) || QFile::remove(checkPath));
        checked.dueAt = DueAt(ParseKeptList(update.keptBytes));
    } else if (update.result == ListUpdate::Result::kCurrent && kept) {
        saved = WriteFileAtomically(checkPath, QByteArray::fromStdString(update.checkBytes));
        ApplyKeptCheck(*kept, ParseKeptCheck(update.checkBytes));
        checked.dueAt = DueAt(kept);
    }
    if (!saved) {
        checked.result = ListUpdate::Result::kFailed;
        checked.problem = {};
        checked.problem.failure = ListFailure::kNotSaved;
    }
    checked.at = now();
    reports.checked(checked);
    return checked.result == ListUpdate::Result::kNew;
}

void Build(const ListJob& job, const ListJobReports& reports, std::stop_token stop) {
    std::optional<BuiltLists> built = BuildFromCopies(job.plan, job.folders, stop);
    if (!built || stop.stop_requested()) {
        return;
    }
    // When each list is due again, from its kept copy, for the next round's timing.
    std::vector<std::int64_t> dueAt(job.plan.size(), 0);
    for (std::size_t index = 0; index < job.plan.size(); ++index) {
        QByteArray bytes;
        dueAt[index] = DueAt(ReadKeptCopy(job.folders.kept, job.plan[index].id, bytes));
    }
    reports.built(job.plan, std::move(*built), dueAt);
}

}  // namespace

void ListJob::Merge(const ListJob& other) {
    fetch = std::max(fetch, other.fetch);
    named.insert(other.named.begin(), other.named.end());
    build = build || other.build;
    userAsked = userAsked || other.userAsked;
}

void RunListJob(const ListJob& job, const ListJobReports& reports, std::stop_token stop,
                const std::function<std::int64_t()>& now) {
    bool built = false;
    for (const PlannedList& list : job.plan) {
        if (stop.stop_requested()) {
            return;
        }
        // A new copy goes into the filter at once, not after the slowest list of the round.
        if (CheckList(job, list, reports, stop, now) && !stop.stop_requested()) {
            Build(job, reports, stop);
            built = true;
        }
    }
    if (job.build && !built && !stop.stop_requested()) {
        Build(job, reports, stop);
    }
}

}  // namespace lumaru
