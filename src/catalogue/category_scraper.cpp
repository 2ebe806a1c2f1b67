#include "catalogue/category_scraper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/category_pages.h"
#include "net/fetch_page.h"
#include "net/fetch_page_http.h"
#include "text/text_encodings.h"

namespace lumaru {
namespace {

constexpr int kPlayAddressColumn = 4;

struct DetailJob {
    int row;
    std::string address;
};

// Rows waiting for their detail page, handed from the thread that inserts them to the threads
// that read the pages.
class DetailQueue {
public:
    void Push(DetailJob job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    void Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    // The next job; nullopt once the queue is closed and empty, or the stop is requested.
    std::optional<DetailJob> Pop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait(lock, stop, [this] { return closed_ || !jobs_.empty(); }) ||
            jobs_.empty()) {
            return std::nullopt;
        }
        DetailJob job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<DetailJob> jobs_;
    bool closed_ = false;
};

// Why the list stayed empty: the page could not be had, or held no film.
std::string EmptyListReason(const std::string& page) {
    return Utf8ToAnsi(page.empty() ? "未能读取影片列表，请稍后再试" : "这个分类里没有影片");
}

void ShowProgress(ListSink& list, int read, int found) {
    list.ShowStatus(
        Utf8ToAnsi("正在读取影片详情 " + std::to_string(read) + " / " + std::to_string(found)));
}

// Reads detail pages off the queue until it is closed and empty, writing each row's play
// address as its page arrives.
void ReadDetailPages(DetailQueue& queue, ListSink& list, std::stop_token stop, int found,
                     std::mutex& progressMutex, int& read) {
    while (std::optional<DetailJob> job = queue.Pop(stop)) {
        const std::string page = FetchPage(job->address, {.stop = stop});
        if (stop.stop_requested()) {
            return;
        }
        if (std::string address = ParsePlayAddress(page); !address.empty()) {
            list.SetCell(job->row, kPlayAddressColumn, std::move(address));
        }
        // Under the lock, so the counts reach the status line in order.
        std::lock_guard lock(progressMutex);
        ShowProgress(list, ++read, found);
    }
}

}  // namespace

void ScrapeCategory(std::string_view siteBase, std::string_view label, std::string_view path,
                    ListSink& list, std::stop_token stop) {
    list.DeleteAllRows();
    list.ShowStatus(Utf8ToAnsi("正在读取影片列表…"));
    const std::string page = FetchPage(std::string(siteBase) + std::string(path), {.stop = stop});
    if (stop.stop_requested()) {
        return;
    }
    const std::vector<ListedFilm> films = ParseCategoryList(page);
    if (films.empty()) {
        list.ShowStatus(EmptyListReason(page));
        return;
    }

    const int found = static_cast<int>(films.size());
    DetailQueue queue;
    std::mutex progressMutex;
    int read = 0;
    ShowProgress(list, read, found);
    {
        std::vector<std::jthread> readers;
        for (int i = 0; i < std::min(kDetailPagesInFlight, found); ++i) {
            readers.emplace_back(
                [&] { ReadDetailPages(queue, list, stop, found, progressMutex, read); });
        }
        for (const ListedFilm& film : films) {
            const int row = list.AppendRow(stop);
            if (row < 0) {
                break;  // stopped, or the list is gone
            }
            const std::string detailAddress = std::string(siteBase) + film.detailLink;
            // This run alone inserts rows into the list it cleared, so the count just after the
            // insertion is the new row's index plus one, with no trip to the list to ask.
            list.SetCell(row, 0, std::to_string(row + 1));
            list.SetCell(row, 1, std::string(label));
            list.SetCell(row, 2, detailAddress);
            list.SetCell(row, 3, film.title);
            list.SetCell(row, 5, film.region);
            queue.Push({row, detailAddress});
        }
        queue.Close();
    }  // the readers finish the queue, or stop with the run
    if (!stop.stop_requested()) {
        list.ShowStatus({});
    }
}

void ScrapeBlogList(std::string_view address, ListSink& list, std::stop_token stop) {
    list.ShowStatus(Utf8ToAnsi("正在读取影片列表…"));
    const std::string page = FetchPageHttp(address, {.stop = stop});
    if (stop.stop_requested()) {
        return;
    }
    list.DeleteAllRows();
    const std::vector<BlogFilm> films = ParseBlogList(page);
    const std::string label = Utf8ToAnsi("少儿不宜");
    int number = 0;
    for (const BlogFilm& film : films) {
        const int row = list.AppendRow(stop);
        if (row < 0) {
            return;
        }
        list.SetCell(row, 0, std::to_string(++number));
        list.SetCell(row, 3, film.title);
        list.SetCell(row, 4, film.playAddress);
        list.SetCell(row, 1, label);
    }
    list.ShowStatus(films.empty() ? EmptyListReason(page) : std::string());
}

}  // namespace lumaru
