#include "instance/local_handover.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace lumaru {
namespace {

// One request a line: "activate" or "open ADDRESS"; the answer is "ok".
constexpr qsizetype kMaxLineBytes = 4096;
constexpr int kReadWaitMs = 5000;
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kOpen = QByteArrayLiteral("open ");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

QString RuntimeFolder() {
    // The user's runtime folder (XDG_RUNTIME_DIR); Qt makes a private one when it is not set.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// What is left of the deadline, in milliseconds for a socket's wait, at most `most`.
int Remaining(const QDeadlineTimer& deadline, qint64 most = 60000) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, most));
}

QByteArray LineOf(const InstanceRequest& request) {
    return (request.address.isEmpty() ? kActivate : kOpen + request.address.toUtf8()) + '\n';
}

}  // namespace

LocalHandover::LocalHandover(const QString& name)
    : socketPath_(RuntimeFolder() + QLatin1Char('/') + name + QStringLiteral(".socket")),
      lock_(RuntimeFolder() + QLatin1Char('/') + name + QStringLiteral(".lock")) {
    // Only a lock whose process is gone is stale, however old it is.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            Serve(socket);
        }
    });
}

bool LocalHandover::TryLock() {
    if (!lock_.tryLock(0)) {
        return false;
    }
    // A socket file left by a program that died answers nobody; the lock says it is ours now.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath_)) {
        qWarning("Cannot listen on %s: %s", qPrintable(socketPath_),
                 qPrintable(server_.errorString()));
    }
    return true;
}

SingleInstance::Outcome LocalHandover::Claim(const InstanceRequest& request, int waitMs) {
    using Outcome = SingleInstance::Outcome;
    const QDeadlineTimer deadline(waitMs);
    while (!TryLock()) {
        if (deadline.hasExpired()) {
            return Outcome::kNoAnswer;
        }
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(Remaining(deadline, 1000))) {
            socket.write(LineOf(request));
            if (socket.waitForBytesWritten(Remaining(deadline))) {
                while (!socket.canReadLine() && socket.waitForReadyRead(Remaining(deadline))) {
                }
                if (socket.readLine(kMaxLineBytes) == kAnswer) {
                    return Outcome::kHandedOver;
                }
            }
        }
        // The holder is still starting and not listening yet, or it died meanwhile: then the
        // next try takes its stale lock.
        QThread::msleep(100);
    }
    return Outcome::kFirst;
}

void LocalHandover::Serve(QLocalSocket* socket) {
    socket->setParent(this);
    // A client that says nothing in time, or too much, is dropped.
    QTimer::singleShot(kReadWaitMs, socket, &QLocalSocket::deleteLater);
    connect(socket, &QLocalSocket::disconnected, socket, &QLocalSocket::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLineBytes) {
                socket->abort();
            }
            return;
        }
        QByteArray line = socket->readLine(kMaxLineBytes + 1);
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
        line.chop(line.endsWith('\n') ? 1 : 0);
        InstanceRequest request;
        if (line.startsWith(kOpen)) {
            request.address = QString::fromUtf8(line.mid(kOpen.size()));
        } else if (line != kActivate) {
            return;
        }
        emit Received(request);
    });
}

}  // namespace lumaru
