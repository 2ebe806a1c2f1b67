#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocking/list_job.h"
#include "lists/list_catalogue.h"
#include "lists/list_plan.h"
#include "lists/list_update.h"

namespace lumaru {

// One filter list as the "过滤规则" dialog shows it.
struct FilterListRow {
    std::string id;
    QString title;
    bool enabled = true;
    bool removable = false;    // one the user added
    bool counted = false;      // the counts are known (the list is on and was read)
    std::size_t rules = 0;     // rules the filter keeps
    std::size_t skipped = 0;   // network rules passed over (an option the engine lacks, say)
    std::size_t cosmetic = 0;  // element-hiding rules, which the program does not use
    QString source;            // "随软件安装", "更新于 2026年1月2日", "尚未下载"
    QString status;            // how its last check went, or what happens now
    bool failed = false;       // the status is a failure
};

// Keeps the filter lists current and the request blocker's filter built from them. It reads the
// plan (shipped lists, lists the user added, which are on) from the shipped folder and the user's
// settings, builds the filter from the freshest good copy of each list on a worker, and hands it
// to the request blocker whole: until then the previous filter judges every request. It checks
// each list again once its copy has expired, a failed list after a growing delay, never in a
// loop. One worker at a time (State().filterLoadWorker, stopped at exit); a request that comes
// while one runs waits for it.
class FilterListService final : public QObject {
    Q_OBJECT

public:
    static FilterListService& Instance();

    // Builds the filter from the copies at hand, then checks the lists that are due, the first a
    // short while later. Calling it again does nothing.
    void Start();

    std::vector<FilterListRow> Rows() const;
    // The catalogue's regional lists, those for Chinese first, then by title.
    std::vector<CatalogueList> RegionalLists() const;

    // Checks every list that has an address now, whether due or not, and builds again.
    void UpdateNow();
    void SetListEnabled(const std::string& id, bool enabled);
    // Adds a list at an http or https address or in a local file (a path or a file: address)
    // and fetches it. False, with the reason in *problem, when the text is neither or the list is
    // there already.
    bool AddList(const QString& addressOrPath, QString* problem);
    // Adds a list of the catalogue by its key and fetches it.
    bool AddCatalogueList(const std::string& key);
    // Forgets a list the user added, and its kept copy.
    void RemoveList(const std::string& id);

    // Whether a round of work runs or waits.
    bool Busy() const { return running_ || pending_.has_value(); }
    // The network filter built last by this service (tests ask it directly).
    std::shared_ptr<const NetworkFilter> Filter() const { return filter_; }

    // Tests: shorter bounds and no wait before the first check.
    static void SetFetchBounds(const ListFetchBounds& bounds);
    static void SetFirstCheckDelay(std::chrono::milliseconds delay);

signals:
    void Changed();
    // A new filter went into the request blocker.
    void FilterBuilt();

private:
    // What the service knows of one list beyond the plan.
    struct ListState {
        std::optional<ListInUse> inUse;  // from the last build that read it
        bool checking = false;
        QString problem;  // the last check's failure; empty when it went well
        int failures = 0;
        std::int64_t retryAt = 0;
        std::uint64_t smallerSeen = 0;  // a far smaller text refused last: taken if it comes again
        std::int64_t dueAt = 0;
        std::int64_t checkedAt = 0;  // when it was last found current or new
        bool arrived = false;        // that check brought a newer copy
    };

    FilterListService();

    void Replan();
    // The planned list of that id; null when there is none.
    const PlannedList* Planned(const std::string& id) const;
    ListJob MakeJob() const;
    void Schedule(ListJob job);
    void RunNext();
    void OnChecking(const std::string& id);
    void OnChecked(const ListChecked& checked);
    void OnBuilt(const std::vector<PlannedList>& plan, const BuiltLists& built,
                 const std::vector<std::int64_t>& dueAt);
    void OnJobDone(std::uint64_t serial);
    // When the next list is due for a check or a retry; none: no list has an address.
    std::optional<std::int64_t> NextCheckAt() const;
    void ArmTimer();
    FilterListRow RowOf(const PlannedList& list) const;

    bool started_ = false;
    std::vector<CatalogueList> catalogue_;
    ListChoices choices_;
    std::vector<PlannedList> plan_;
    std::map<std::string, ListState> states_;
    std::shared_ptr<const NetworkFilter> filter_;
    bool running_ = false;
    std::uint64_t serial_ = 0;
    std::optional<ListJob> pending_;
    QTimer timer_;
    std::int64_t firstCheckAt_ = 0;
    bool roundsBegun_ = false;  // the timer has started a round of checks
};

}  // namespace lumaru
