#include "playback/address_history.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>

#include "playback/recent_addresses.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

// How long after a change the file is written: past the first moments of the page played.
constexpr std::chrono::milliseconds kWriteDelay{1500};
constexpr int kListWidth = 440;

QStringList AddressesOf(const std::vector<RecentAddress>& entries) {
    QStringList addresses;
    for (const RecentAddress& entry : entries) {
        addresses << QString::fromStdString(entry.address);
    }
    return addresses;
}

}  // namespace

AddressHistory::AddressHistory(QLineEdit* box)
    : QObject(box),
      box_(box),
      model_(new QStringListModel(this)),
      completer_(new QCompleter(this)),
      write_(new QTimer(this)) {
    write_->setSingleShot(true);
    write_->setInterval(kWriteDelay);
    connect(write_, &QTimer::timeout, this, &AddressHistory::Write);
    const QByteArray bytes = ReadWholeFile(FilePath(), kMaxRecentAddressesBytes);
    if (auto kept = ParseRecentAddresses(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        entries_ = std::move(*kept);
    }
    model_->setStringList(AddressesOf(entries_));
    completer_->setModel(model_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(12);
    completer_->popup()->setObjectName(QStringLiteral("最近地址"));
    box->setCompleter(completer_);
    box->installEventFilter(this);

    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = box_->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* clear = menu->addAction(QStringLiteral("清除记录"), this, &AddressHistory::Clear);
        clear->setEnabled(!entries_.empty());
        menu->popup(box_->mapToGlobal(at));
    });
}

AddressHistory::~AddressHistory() {
    if (write_->isActive()) {
        Write();
    }
}

AddressHistory* AddressHistory::Of(const QLineEdit* box) {
    return box ? box->findChild<AddressHistory*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString AddressHistory::FilePath() {
    return UserDataFolder() + QStringLiteral("/recent-addresses");
}

QStringList AddressHistory::Addresses() const {
    return AddressesOf(entries_);
}

void AddressHistory::Add(const QString& address) {
    std::vector<RecentAddress> added = WithRecentAddress(entries_, address.trimmed().toStdString());
    if (added != entries_) {
        entries_ = std::move(added);
        Keep();
    }
}

double AddressHistory::Position(const QString& address) const {
    const std::string wanted = address.trimmed().toStdString();
    for (const RecentAddress& entry : entries_) {
        if (entry.address == wanted) {
            return entry.position;
        }
    }
    return 0;
}

void AddressHistory::SetPosition(const QString& address, double position) {
    std::vector<RecentAddress> placed =
        WithPosition(entries_, address.trimmed().toStdString(), position);
    if (placed != entries_) {
        entries_ = std::move(placed);
        write_->start();
    }
}

void AddressHistory::Clear() {
    entries_.clear();
    Keep();
}

void AddressHistory::ShowAll() {
    if (entries_.empty()) {
        return;
    }
    completer_->setCompletionPrefix(QString());
    // Wider than the box, so that whole addresses show.
    completer_->complete(QRect(0, 0, std::max(box_->width(), kListWidth), box_->height()));
}

bool AddressHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        !completer_->popup()->isVisible()) {
        ShowAll();
        return true;
    }
    return false;
}

void AddressHistory::Keep() {
    model_->setStringList(AddressesOf(entries_));
    write_->start();
}

void AddressHistory::Write() {
    write_->stop();
    writer_.Write(FilePath(), QByteArray::fromStdString(RecentAddressesBytes(entries_)));
}

}  // namespace lumaru
