#include "blocking/filter_list_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "blocking/filter_lists.h"
#include "blocking/list_choices.h"
#include "blocking/list_problem_text.h"
#include "blocking/request_blocker.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "common/worker.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;

// Between two rounds of checks, however the lists' times fall: no round follows another at once.
constexpr std::int64_t kMinRoundGap = 60;

ListFetchBounds& Bounds() {
    static ListFetchBounds bounds;
    return bounds;
}

std::chrono::milliseconds& FirstCheckDelay() {
    // The lists wait until the program has started and its own pages have loaded.
    static std::chrono::milliseconds delay = 15s;
    return delay;
}

std::int64_t Now() {
    return QDateTime::currentSecsSinceEpoch();
}

QString Day(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy年M月d日"));
}

QString Clock(std::int64_t seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds);
    return at.date() == QDate::currentDate() ? at.toString(QStringLiteral("HH:mm"))
                                             : at.toString(QStringLiteral("M月d日 HH:mm"));
}

bool Contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::size_t KeptRules(const FilterListStats& stats) {
    return stats.blockRules + stats.exceptionRules + stats.redirectRules + stats.plainHosts +
           stats.badfilters;
}

std::size_t SkippedRules(const FilterListStats& stats) {
    return stats.skippedWithOptions + stats.skippedPathOrPattern + stats.skippedBadPattern +
           stats.skippedInactive + stats.skippedOther;
}

// The user's text as a list address: an http or https address as typed, a local file as a
// "file://" address of its absolute path; empty when it is neither.
std::string ListAddressOf(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const std::string address = text.toStdString();
        return IsListAddress(address) ? address : std::string();
    }
    QString path;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = QUrl(text).toLocalFile();
    } else if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/"))) {
        path = text.startsWith(QLatin1Char('~')) ? QDir::homePath() + text.mid(1) : text;
    }
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        return {};
    }
    const std::string address = "file://" + file.absoluteFilePath().toStdString();
    return IsListAddress(address) ? address : std::string();
}

}  // namespace

FilterListService& FilterListService::Instance() {
    // A child of the application object, like the request blocker it hands filters to.
    static FilterListService* service = [] {
        auto* made = new FilterListService;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *service;
}

FilterListService::FilterListService() {
    timer_.setSingleShot(true);
    // The timer wakes at least hourly; a round begins once the clock says a list is due.
    connect(&timer_, &QTimer::timeout, this, [this] {
        const std::optional<std::int64_t> next = NextCheckAt();
        if (!next || std::max(*next, firstCheckAt_) > Now()) {
            ArmTimer();
            return;
        }
        roundsBegun_ = true;
        ListJob job;
        job.fetch = ListJob::Fetch::kDue;
        Schedule(std::move(job));
    });
}

void FilterListService::SetFetchBounds(const ListFetchBounds& bounds) {
    Bounds() = bounds;
}

void FilterListService::SetFirstCheckDelay(std::chrono::milliseconds delay) {
    FirstCheckDelay() = delay;
}

void FilterListService::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    catalogue_ = ReadCatalogue(FilterListsFolder());
    choices_ = ReadListChoices();
    Replan();
    firstCheckAt_ =
        Now() + std::chrono::duration_cast<std::chrono::seconds>(FirstCheckDelay()).count();
    ListJob job;
    job.build = true;
    Schedule(std::move(job));
}

void FilterListService::Replan() {
    std::map<std::string, std::string, std::less<>> moved;
    const Endpoints& endpoints = CurrentEndpoints();
    for (std::size_t index = 0; index < kMovableFilterLists.size(); ++index) {
        if (!endpoints.filterListHomes[index].empty()) {
            moved.emplace(kMovableFilterLists[index], endpoints.filterListHomes[index]);
        }
    }
    plan_ = PlanLists(catalogue_, ShippedFiles(FilterListsFolder()), choices_, moved);
}

ListJob FilterListService::MakeJob() const {
    ListJob job;
    job.plan = plan_;
    job.folders = {FilterListsFolder(), KeptListsFolder(), OwnBlockedHostsPath()};
    job.bounds = Bounds();
    for (const auto& [id, state] : states_) {
        job.retryAt[id] = state.retryAt;
        job.smallerSeen[id] = state.smallerSeen;
    }
    return job;
}

void FilterListService::Schedule(ListJob job) {
    // A worker stopped from outside (the program's exit) never reports back.
    if (running_ && !State().filterLoadWorker) {
        running_ = false;
    }
    if (running_) {
        if (pending_) {
            pending_->Merge(job);
        } else {
            pending_ = std::move(job);
        }
        return;
    }
    ListJob ready = MakeJob();
    ready.fetch = job.fetch;
    ready.named = std::move(job.named);
    ready.build = job.build;
    ready.userAsked = job.userAsked;
    running_ = true;
    const std::uint64_t serial = ++serial_;
    timer_.stop();
    ListJobReports reports;
    reports.checking = [this](const std::string& id) {
        QMetaObject::invokeMethod(
            this, [this, id] { OnChecking(id); }, Qt::QueuedConnection);
    };
    reports.checked = [this](const ListChecked& checked) {
        QMetaObject::invokeMethod(
            this, [this, checked] { OnChecked(checked); }, Qt::QueuedConnection);
    };
    reports.built = [this, serial](const std::vector<PlannedList>& plan, BuiltLists built,
                                   const std::vector<std::int64_t>& dueAt) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, plan, built = std::move(built), dueAt] {
                if (serial == serial_) {
                    OnBuilt(plan, built, dueAt);
                }
            },
            Qt::QueuedConnection);
    };
    State().filterLoadWorker = std::make_unique<Worker>(
        [this, job = std::move(ready), reports, serial](std::stop_token stop) {
            RunListJob(job, reports, stop, &Now);
            QMetaObject::invokeMethod(
                this, [this, serial] { OnJobDone(serial); }, Qt::QueuedConnection);
        });
    emit Changed();
}

void FilterListService::OnJobDone(std::uint64_t serial) {
    if (serial != serial_ || !running_) {
        return;
    }
    running_ = false;
    // Its routine has returned, or is returning: this waits no longer than that.
    State().filterLoadWorker.reset();
    for (auto& [id, state] : states_) {
        state.checking = false;
    }
    if (pending_) {
        ListJob next = std::move(*pending_);
        pending_.reset();
        Schedule(std::move(next));
    } else {
        ArmTimer();
    }
    emit Changed();
}

void FilterListService::OnChecking(const std::string& id) {
    states_[id].checking = true;
    emit Changed();
}

void FilterListService::OnChecked(const ListChecked& checked) {
    ListState& state = states_[checked.id];
    state.checking = false;
    state.dueAt = checked.dueAt;
    if (checked.result == ListUpdate::Result::kFailed) {
        ++state.failures;
        state.retryAt = checked.at + RetryDelay(state.failures).count();
        state.problem = DescribeListProblem(checked.problem, Bounds().limits);
        if (checked.problem.check.fault == ListFault::kShrunk) {
            state.smallerSeen = checked.problem.check.fingerprint;
        }
    } else {
        state.smallerSeen = 0;
        state.failures = 0;
        state.retryAt = 0;
        state.problem.clear();
        state.checkedAt = checked.at;
        state.arrived = checked.result == ListUpdate::Result::kNew;
    }
    emit Changed();
}

void FilterListService::OnBuilt(const std::vector<PlannedList>& plan, const BuiltLists& built,
                                const std::vector<std::int64_t>& dueAt) {
    for (std::size_t index = 0; index < plan.size(); ++index) {
        ListState& state = states_[plan[index].id];
        if (plan[index].enabled) {
            state.inUse = built.inUse[index];
        }
        state.dueAt = dueAt[index];
    }
    filter_ = built.filters.requests;
    // Whole, at once, on the thread that judges the requests: no request goes unjudged.
    RequestBlocker::Instance().SetFilters(built.filters.requests, built.filters.harmfulHosts);
    emit Changed();
    emit FilterBuilt();
}

std::optional<std::int64_t> FilterListService::NextCheckAt() const {
    std::optional<std::int64_t> next;
    for (const PlannedList& list : plan_) {
        if (!list.enabled || list.addresses.empty()) {
            continue;
        }
        const auto found = states_.find(list.id);
        const std::int64_t due =
            found == states_.end() ? 0 : std::max(found->second.dueAt, found->second.retryAt);
        next = std::min(next.value_or(due), due);
    }
    return next;
}

void FilterListService::ArmTimer() {
    const std::optional<std::int64_t> next = NextCheckAt();
    if (!next) {
        timer_.stop();
        return;
    }
    // Once the first round has begun, rounds keep a gap however the lists' times fall.
    const std::int64_t now = Now();
    const std::int64_t notBefore =
        roundsBegun_ ? std::max(firstCheckAt_, now + kMinRoundGap) : firstCheckAt_;
    timer_.start(WaitForChecks(*next, now, notBefore));
}

void FilterListService::UpdateNow() {
    if (plan_.empty()) {
        catalogue_ = ReadCatalogue(FilterListsFolder());
        choices_ = ReadListChoices();
        Replan();
    }
    ListJob job;
    job.fetch = ListJob::Fetch::kAll;
    job.userAsked = true;
    Schedule(std::move(job));
}

const PlannedList* FilterListService::Planned(const std::string& id) const {
    const auto found = std::find_if(plan_.begin(), plan_.end(),
                                    [&](const PlannedList& list) { return list.id == id; });
    return found == plan_.end() ? nullptr : &*found;
}

void FilterListService::SetListEnabled(const std::string& id, bool enabled) {
    const bool off = Contains(choices_.off, id);
    if (off == !enabled || !Planned(id)) {
        return;
    }
    if (enabled) {
        std::erase(choices_.off, id);
    } else {
        choices_.off.push_back(id);
    }
    WriteListChoices(choices_);
    Replan();
    ListJob job;
    job.build = true;
    const PlannedList* list = Planned(id);
    // A list switched on with no copy at all is fetched first.
    if (enabled && list && list->shippedFile.empty() &&
        !QFileInfo::exists(KeptListPath(KeptListsFolder(), id))) {
        job.named.insert(id);
    }
    Schedule(std::move(job));
}

bool FilterListService::AddList(const QString& addressOrPath, QString* problem) {
    const std::string address = ListAddressOf(addressOrPath);
    const auto refuse = [problem](const QString& why) {
        if (problem) {
            *problem = why;
        }
        return false;
    };
    if (address.empty()) {
        return refuse(QStringLiteral("只能添加 http、https 地址或本机上的列表文件"));
    }
    const std::string id = OwnListId(address);
    if (Contains(choices_.own, address) || Planned(id) ||
        std::any_of(plan_.begin(), plan_.end(),
                    [&](const PlannedList& list) { return Contains(list.addresses, address); })) {
        return refuse(QStringLiteral("这个列表已经在了"));
    }
    choices_.own.push_back(address);
    WriteListChoices(choices_);
    Replan();
    ListJob job;
    job.named.insert(id);
    Schedule(std::move(job));
    return true;
}

bool FilterListService::AddCatalogueList(const std::string& key) {
    if (!FindCatalogueList(catalogue_, key) || Contains(choices_.added, key) || Planned(key)) {
        return false;
    }
    choices_.added.push_back(key);
    WriteListChoices(choices_);
    Replan();
    ListJob job;
    job.named.insert(key);
    Schedule(std::move(job));
    return true;
}

void FilterListService::RemoveList(const std::string& id) {
    const PlannedList* list = Planned(id);
    if (!list || list->origin == ListOrigin::kShipped) {
        return;
    }
    std::erase(choices_.added, id);
    std::erase_if(choices_.own,
                  [&](const std::string& address) { return OwnListId(address) == id; });
    std::erase(choices_.off, id);
    WriteListChoices(choices_);
    QFile::remove(KeptListPath(KeptListsFolder(), id));
    QFile::remove(KeptCheckPath(KeptListsFolder(), id));
    states_.erase(id);
    Replan();
    ListJob job;
    job.build = true;
    Schedule(std::move(job));
}

std::vector<CatalogueList> FilterListService::RegionalLists() const {
    std::vector<CatalogueList> regional;
    for (const CatalogueList& list : catalogue_) {
        if (list.group == "regions") {
            regional.push_back(list);
        }
    }
    std::stable_sort(regional.begin(), regional.end(),
                     [&](const CatalogueList& a, const CatalogueList& b) {
                         if (IsForChinesePages(a) != IsForChinesePages(b)) {
                             return IsForChinesePages(a);
                         }
                         return DisplayTitle(a.title) < DisplayTitle(b.title);
                     });
    return regional;
}

std::vector<FilterListRow> FilterListService::Rows() const {
    std::vector<FilterListRow> rows;
    for (const PlannedList& list : plan_) {
        rows.push_back(RowOf(list));
    }
    return rows;
}

FilterListRow FilterListService::RowOf(const PlannedList& list) const {
    FilterListRow row;
    row.id = list.id;
    row.enabled = list.enabled;
    row.removable = list.origin != ListOrigin::kShipped;
    const auto found = states_.find(list.id);
    const ListState* state = found == states_.end() ? nullptr : &found->second;
    const ListInUse* copy = state && state->inUse ? &*state->inUse : nullptr;

    row.title = QString::fromStdString(list.title);
    if (row.title.isEmpty() && copy) {
        row.title = QString::fromStdString(copy->title);
    }
    if (row.title.isEmpty()) {
        row.title = list.addresses.empty() ? QString::fromStdString(list.shippedFile)
                                           : QString::fromStdString(list.addresses.front());
    }

    if (copy && copy->source != ListInUse::Source::kNone) {
        row.counted = list.enabled;
        row.rules = KeptRules(copy->stats);
        row.skipped = SkippedRules(copy->stats);
        row.cosmetic = copy->stats.skippedCosmetic;
        row.source = copy->source == ListInUse::Source::kShipped
                         ? QStringLiteral("随软件安装")
                         : QStringLiteral("更新于 %1").arg(Day(copy->fetched));
    } else if (!list.shippedFile.empty()) {
        row.source = QStringLiteral("随软件安装");
    } else {
        row.source = QStringLiteral("尚未下载");
    }

    if (state && state->checking) {
        row.status = QStringLiteral("正在检查…");
    } else if (state && !state->problem.isEmpty()) {
        row.failed = true;
        row.status =
            QStringLiteral("更新失败：%1（%2 再试）").arg(state->problem, Clock(state->retryAt));
    } else if (!list.enabled) {
        row.status = QStringLiteral("已停用");
    } else if (copy && copy->keptDamaged) {
        row.failed = true;
        row.status = copy->source == ListInUse::Source::kShipped
                         ? QStringLiteral("保存的副本已损坏，已改用随软件安装的副本")
                         : QStringLiteral("保存的副本已损坏，等待重新下载");
    } else if (list.addresses.empty()) {
        row.status = QStringLiteral("没有更新地址");
    } else if (state && state->checkedAt > 0) {
        row.status = state->arrived
                         ? QStringLiteral("已更新（%1）").arg(Clock(state->checkedAt))
                         : QStringLiteral("已是最新（%1 检查）").arg(Clock(state->checkedAt));
    } else if (state && state->dueAt > Now()) {
        row.status = QStringLiteral("下次检查：%1").arg(Clock(state->dueAt));
    } else {
        row.status = QStringLiteral("等待检查");
    }
    return row;
}

}  // namespace lumaru
