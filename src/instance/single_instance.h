#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace lumaru {

// An address a start may hand over to play: http or https with a host, printable ASCII.
bool IsPlayableAddress(const QString& address);

// What a start asks of the program: to come to the front, or to play an address.
struct InstanceRequest {
    QString address;  // an http or https address to play; empty: bring the program to the front
};

// One program at a time, per user and per build. The first start claims `name` (the desktop
// file's name, such as "cn.lumaru.Lumaru") and serves the desktop's application interface,
// org.freedesktop.Application, under it on the session bus; a later start hands its request over
// and ends. Without a session bus a lock file and a local socket in the user's runtime folder
// stand in, and a program that died leaves neither in the way of the next start.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // How a claim ended.
    enum class Outcome {
        kFirst,       // this start is the program: it holds the name while the object lives
        kHandedOver,  // a running program took the request; this start ends
        kNoAnswer,    // a running program holds the name but did not answer in time
    };

    // Claims the name, or hands `request` to the program that holds it. Needs the application
    // object. *instance is set only for kFirst.
    static Outcome Claim(const QString& name, const InstanceRequest& request,
                         std::unique_ptr<SingleInstance>* instance);

    ~SingleInstance() override;

    // Whether the name is held on the session bus (false: through the local socket).
    bool OnSessionBus() const { return onBus_; }

signals:
    // A later start asked for the program to come to the front.
    void Activated();
    // A later start handed over an http or https address to play.
    void Opened(const QString& address);

public:
    // Takes a request handed over by a later start: a web address plays, anything else only
    // brings the program to the front.
    void Take(const InstanceRequest& request);

private:
    SingleInstance() = default;

    QString name_;
    bool onBus_ = false;
    std::unique_ptr<class LocalHandover> local_;
};

}  // namespace lumaru
