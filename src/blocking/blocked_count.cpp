#include "blocking/blocked_count.h"

#include "blocking/request_blocker.h"
#include "toolkit/browser.h"

namespace lumaru {

BlockedCount::BlockedCount(Browser* browser) : QObject(browser), browser_(browser) {
    connect(browser, &QWebEngineView::loadStarted, this, [this] {
        count_ = 0;
        emit Changed(count_);
    });
    connect(&RequestBlocker::Instance(), &RequestBlocker::Blocked, this,
            [this](const QUrl& firstParty, const QString&) {
                if (firstParty.host() == browser_->url().host()) {
                    emit Changed(++count_);
                }
            });
}

BlockedCount* BlockedCount::Of(const Browser* browser) {
    return browser ? browser->findChild<BlockedCount*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

}  // namespace lumaru
