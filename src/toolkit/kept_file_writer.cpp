#include "toolkit/kept_file_writer.h"

#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

std::mutex observerMutex;
std::function<void(const QString&)> writtenObserver;

}  // namespace

KeptFileWriter::KeptFileWriter() : thread_([this](std::stop_token stop) { Run(stop); }) {}

KeptFileWriter::~KeptFileWriter() {
    Flush();
    thread_.request_stop();
    wake_.notify_all();
}

void KeptFileWriter::Write(const QString& path, QByteArray bytes) {
    {
        std::lock_guard lock(mutex_);
        pending_[path] = std::move(bytes);
    }
    wake_.notify_all();
}

void KeptFileWriter::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

void KeptFileWriter::SetWrittenObserver(std::function<void(const QString& path)> observer) {
    std::lock_guard lock(observerMutex);
    writtenObserver = std::move(observer);
}

void KeptFileWriter::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return !pending_.empty(); })) {
        auto next = pending_.extract(pending_.begin());
        busy_ = true;
        lock.unlock();
        WriteFileAtomically(next.key(), next.mapped());
        {
            std::lock_guard observing(observerMutex);
            if (writtenObserver) {
                writtenObserver(next.key());
            }
        }
        lock.lock();
        busy_ = false;
        if (pending_.empty()) {
            idle_.notify_all();
        }
    }
}

}  // namespace lumaru
