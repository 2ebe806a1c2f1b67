#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lumaru {

// Writes the program's kept files on a thread of its own (WriteFileAtomically: a temporary file,
// its sync, a rename), so that a write to a slow disk never holds up a window or a page. Only the
// newest bytes handed in for a path are written. Destroying the writer writes what is still
// pending and waits for it.
class KeptFileWriter final {
public:
    KeptFileWriter();
    ~KeptFileWriter();
    KeptFileWriter(const KeptFileWriter&) = delete;
    KeptFileWriter& operator=(const KeptFileWriter&) = delete;

    void Write(const QString& path, QByteArray bytes);
    // Waits until every write handed in so far is done.
    void Flush();

    // Told of each file written, on the writer's thread: what a test watches.
    static void SetWrittenObserver(std::function<void(const QString& path)> observer);

private:
    void Run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::map<QString, QByteArray> pending_;
    bool busy_ = false;
    std::jthread thread_;
};

}  // namespace lumaru
