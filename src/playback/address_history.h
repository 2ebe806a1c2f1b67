#pragma once

#include <QObject>
#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace lumaru {

// The address box's memory of the last addresses played (kRecentAddressLimit, newest first, each
// once), kept in the user's data folder (written atomically; a damaged file counts as none). The
// box offers them as completions while the user types, the whole list on the Down key, and
// "清除记录" in its context menu.
class AddressHistory final : public QObject {
    Q_OBJECT

public:
    // Remembers for `box`, as its child; reads the kept list.
    explicit AddressHistory(QLineEdit* box);

    // The history of a box, when it keeps one.
    static AddressHistory* Of(const QLineEdit* box);
    static QString FilePath();

    QStringList Addresses() const { return addresses_; }
    // An address was played: it goes to the front, and the list is kept.
    void Add(const QString& address);
    void Clear();
    // Shows every kept address under the box, to pick one.
    void ShowAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Keep();

    QLineEdit* box_;
    QStringList addresses_;
    QStringListModel* model_;
    QCompleter* completer_;
};

}  // namespace lumaru
