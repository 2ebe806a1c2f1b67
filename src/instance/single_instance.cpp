#include "instance/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "instance/application_interface.h"
#include "instance/local_handover.h"
#include "net/url_parts.h"

namespace lumaru {
namespace {

// How long a later start waits for the running program's answer. It answers at once, but for
// while it reads its configuration page as it starts (at most 8 s).
constexpr int kAnswerWaitMs = 25000;

enum class BusClaim { kOwned, kTaken, kUnavailable };

BusClaim OwnOnBus(QDBusConnection& bus, const QString& name) {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        return BusClaim::kUnavailable;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? BusClaim::kOwned
                                                                        : BusClaim::kTaken;
}

// Asks the program that owns the name to take the request; false when nobody answered (the name
// may have gone with its program meanwhile).
bool HandOverOnBus(QDBusConnection& bus, const QString& name, const InstanceRequest& request) {
    const bool open = !request.address.isEmpty();
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, ApplicationInterface::ObjectPath(name),
                                       QString::fromLatin1(ApplicationInterface::kName),
                                       open ? QStringLiteral("Open") : QStringLiteral("Activate"));
    call.setAutoStartService(false);
    if (open) {
        call << QStringList{request.address};
    }
    call << StartupPlatformData();
    return bus.call(call, QDBus::Block, kAnswerWaitMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool IsPlayableAddress(const QString& address) {
    return IsPlainWebAddress(address.toStdString());
}

SingleInstance::Outcome SingleInstance::Claim(const QString& name, const InstanceRequest& request,
                                              std::unique_ptr<SingleInstance>* instance) {
    std::unique_ptr<SingleInstance> made(new SingleInstance);
    made->name_ = name;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The object is in place before the name, so that no call finds the name without it.
        new ApplicationInterface(made.get());
        bus.registerObject(ApplicationInterface::ObjectPath(name), made.get(),
                           QDBusConnection::ExportAdaptors);
        // A program that ends between our look and our call gives its name up: try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            switch (OwnOnBus(bus, name)) {
                case BusClaim::kOwned:
                    made->onBus_ = true;
                    *instance = std::move(made);
                    return Outcome::kFirst;
                case BusClaim::kTaken:
                    if (HandOverOnBus(bus, name, request)) {
                        bus.unregisterObject(ApplicationInterface::ObjectPath(name));
                        return Outcome::kHandedOver;
                    }
                    continue;
                case BusClaim::kUnavailable:
                    break;
            }
            break;
        }
        bus.unregisterObject(ApplicationInterface::ObjectPath(name));
        if (bus.interface()->isServiceRegistered(name)) {
            return Outcome::kNoAnswer;
        }
    }
    // No session bus (or one that will not give names): the runtime folder's lock and socket.
    made->local_ = std::make_unique<LocalHandover>(name);
    const Outcome outcome = made->local_->Claim(request, kAnswerWaitMs);
    if (outcome == Outcome::kFirst) {
        connect(made->local_.get(), &LocalHandover::Received, made.get(), &SingleInstance::Take);
        *instance = std::move(made);
    }
    return outcome;
}

SingleInstance::~SingleInstance() {
    if (onBus_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(ApplicationInterface::ObjectPath(name_));
        bus.unregisterService(name_);
    }
}

void SingleInstance::Take(const InstanceRequest& request) {
    if (IsPlayableAddress(request.address)) {
        emit Opened(request.address);
    } else {
        emit Activated();
    }
}

}  // namespace lumaru
