#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <memory>

#include "instance/single_instance.h"

namespace lumaru {

// The stand-in for the session bus name where there is no session bus: a lock file held by the
// first start, and a local socket it listens on, both in the user's runtime folder. The lock of a
// program that died is stale and taken over (its process is gone), so a crash never blocks the
// next start.
class LocalHandover final : public QObject {
    Q_OBJECT

public:
    // The lock and socket of `name` in the user's runtime folder.
    explicit LocalHandover(const QString& name);

    // Takes the lock and listens (kFirst), or hands the request to the program that holds the
    // lock and waits for its answer (kHandedOver), at most `waitMs` milliseconds: the holder may
    // still be starting. kNoAnswer when it never answered.
    SingleInstance::Outcome Claim(const InstanceRequest& request, int waitMs);

signals:
    void Received(const InstanceRequest& request);

private:
    bool TryLock();
    void Serve(class QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

}  // namespace lumaru
