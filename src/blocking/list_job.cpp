#include "blocking/list_job.h"

#include <algorithm>

#include "lists/kept_list.h"
#include "lists/list_text.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

constexpr qint64 kMaxKeptBytes = static_cast<qint64>(ListLimits{}.maxBytes) + (qint64{64} << 10);

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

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
    const QString path = KeptListPath(job.folders.kept, list.id);
    const QByteArray keptBytes = ReadWholeFile(path, kMaxKeptBytes);
    const std::optional<KeptListFile> kept = ParseKeptList(View(keptBytes));
    if (!Wanted(job, list, DueAt(kept), now())) {
        return false;
    }
    reports.checking(list.id);
    // The copy in use is what a new one is measured against.
    const std::size_t rulesInUse = CountRules(LoadListInUse(list, job.folders).text);
    ListUpdate update = UpdateList(list, kept, rulesInUse, now(), job.bounds, stop);
    if (update.result == ListUpdate::Result::kStopped) {
        return false;
    }
    ListChecked checked;
    checked.id = list.id;
    checked.result = update.result;
    checked.problem = update.problem;
    checked.dueAt = DueAt(kept);
    if (update.result != ListUpdate::Result::kFailed) {
        if (WriteFileAtomically(path, QByteArray::fromStdString(update.keptBytes))) {
            checked.dueAt = DueAt(ParseKeptList(update.keptBytes));
        } else {
            checked.result = ListUpdate::Result::kFailed;
            checked.problem = {};
            checked.problem.failure = ListFailure::kNotSaved;
        }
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
        const QByteArray bytes =
            ReadWholeFile(KeptListPath(job.folders.kept, job.plan[index].id), kMaxKeptBytes);
        dueAt[index] = DueAt(ParseKeptList(View(bytes)));
    }
    reports.built(job.plan, std::move(*built), dueAt);
}

}  // namespace

void ListJob::Merge(const ListJob& other) {
    fetch = std::max(fetch, other.fetch);
    named.insert(other.named.begin(), other.named.end());
    build = build || other.build;
}

void RunListJob(const ListJob& job, const ListJobReports& reports, std::stop_token stop,
                const std::function<std::int64_t()>& now) {
    bool changed = false;
    for (const PlannedList& list : job.plan) {
        if (stop.stop_requested()) {
            return;
        }
        changed = CheckList(job, list, reports, stop, now) || changed;
    }
    if ((changed || job.build) && !stop.stop_requested()) {
        Build(job, reports, stop);
    }
}

}  // namespace lumaru
