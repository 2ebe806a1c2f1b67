#pragma once

#include <QProcess>
#include <QString>

namespace lumaru::test {

// A session bus of the test program's own: a dbus-daemon started on first use, whose address this
// process (its browser engine too) and the programs it starts find in DBUS_SESSION_BUS_ADDRESS.
// Qt connects to the session bus once per process, so there is one for the whole test program;
// ask for it before anything in the process connects to a session bus. It ends with the process.
class PrivateSessionBus {
public:
    static PrivateSessionBus& Instance();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Started() const { return !address_.isEmpty(); }
    QString Address() const { return address_; }

private:
    PrivateSessionBus();
    ~PrivateSessionBus();

    QProcess daemon_;
    QString address_;
};

}  // namespace lumaru::test
