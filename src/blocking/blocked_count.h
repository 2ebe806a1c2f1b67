#pragma once

#include <QObject>

namespace lumaru {

class Browser;

// Counts the requests blocked for the page a browser shows, from its last navigation on: a
// blocked request belongs to the page whose host made it the first party.
class BlockedCount final : public QObject {
    Q_OBJECT

public:
    // Counts for `browser`, as its child.
    explicit BlockedCount(Browser* browser);

    int Count() const { return count_; }

    // The counter of a browser, when one counts for it.
    static BlockedCount* Of(const Browser* browser);

signals:
    void Changed(int count);

private:
    Browser* browser_;
    int count_ = 0;
};

}  // namespace lumaru
