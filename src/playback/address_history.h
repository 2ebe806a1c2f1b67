#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

#include "playback/recent_addresses.h"
#include "toolkit/kept_file_writer.h"

class QCompleter;
class QLineEdit;
class QStringListModel;
class QTimer;

namespace lumaru {

// The address box's memory of the last addresses played (kRecentAddressLimit, newest first, each
// once) and where each video was left, kept in the user's data folder (written atomically; a
// damaged file counts as none). The box offers them as completions while the user types, the whole
// list on the Down key, and "清除记录" in its context menu. The file is written a moment after a
// change, on a thread of its own: the press's navigation starts on the window's thread, and a
// write to disk would hold it up. What is pending is written when the box goes.
class AddressHistory final : public QObject {
    Q_OBJECT

public:
    // Remembers for `box`, as its child; reads the kept list.
    explicit AddressHistory(QLineEdit* box);
    ~AddressHistory() override;

    // The history of a box, when it keeps one.
    static AddressHistory* Of(const QLineEdit* box);
    static QString FilePath();

    QStringList Addresses() const;
    // An address was played: it goes to the front, and the list is kept.
    void Add(const QString& address);
    // Where the video of a kept address was left, in seconds; 0 to start from the beginning.
    double Position(const QString& address) const;
    // Keeps where the video of a kept address is now (0 once it was played to its end).
    void SetPosition(const QString& address, double position);
    void Clear();
    // Shows every kept address under the box, to pick one.
    void ShowAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Keep();
    void Write();

    QLineEdit* box_;
    std::vector<RecentAddress> entries_;
    QStringListModel* model_;
    QCompleter* completer_;
    QTimer* write_;
    KeptFileWriter writer_;
};

}  // namespace lumaru
