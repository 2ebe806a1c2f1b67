#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace lumaru {

class SingleInstance;

// The desktop's own interface for a running application, org.freedesktop.Application, served on
// the session bus by the first start: a launcher, a file manager or a later start of the program
// asks through it for the program to come to the front or to open addresses. It has no actions.
class ApplicationInterface final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationInterface(SingleInstance* instance);

    // The object path that goes with a bus name: "cn.lumaru.Lumaru" is served at
    // "/cn/lumaru/Lumaru".
    static QString ObjectPath(const QString& busName);
    static constexpr const char* kName = "org.freedesktop.Application";

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& action, const QVariantList& parameter,
                        const QVariantMap& platformData);

private:
    SingleInstance* instance_;
};

// What a start passes in platform_data: the launcher's token that lets the running program's
// window take the focus, under the names the desktop's interface uses.
QVariantMap StartupPlatformData();
// Puts such a token where the window system integration looks for it when a window is raised.
void TakeStartupToken(const QVariantMap& platformData);

}  // namespace lumaru
