#include "instance/application_interface.h"

#include <QByteArray>
#include <QtGlobal>

#include "instance/single_instance.h"

namespace lumaru {
namespace {

// platform_data keys and the environment variables the window system integration reads them
// from: X11's startup notification and Wayland's activation token.
constexpr struct {
    const char* key;
    const char* variable;
} kStartupTokens[] = {
    {"desktop-startup-id", "DESKTOP_STARTUP_ID"},
    {"activation-token", "XDG_ACTIVATION_TOKEN"},
};

}  // namespace

ApplicationInterface::ApplicationInterface(SingleInstance* instance)
    : QDBusAbstractAdaptor(instance), instance_(instance) {}

QString ApplicationInterface::ObjectPath(const QString& busName) {
    QString path = QLatin1Char('/') + busName;
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void ApplicationInterface::Activate(const QVariantMap& platformData) {
    TakeStartupToken(platformData);
    instance_->Take({});
}

void ApplicationInterface::Open(const QStringList& uris, const QVariantMap& platformData) {
    TakeStartupToken(platformData);
    // One address plays at a time: the first web address. Without one (a file, say) the program
    // only comes to the front.
    for (const QString& uri : uris) {
        if (IsPlayableAddress(uri)) {
            instance_->Take({uri});
            return;
        }
    }
    instance_->Take({});
}

void ApplicationInterface::ActivateAction(const QString&, const QVariantList&,
                                          const QVariantMap& platformData) {
    TakeStartupToken(platformData);
    instance_->Take({});
}

QVariantMap StartupPlatformData() {
    QVariantMap data;
    for (const auto& token : kStartupTokens) {
        const QByteArray value = qgetenv(token.variable);
        if (!value.isEmpty()) {
            data.insert(QString::fromLatin1(token.key), QString::fromUtf8(value));
        }
    }
    return data;
}

void TakeStartupToken(const QVariantMap& platformData) {
    for (const auto& token : kStartupTokens) {
        const QString value = platformData.value(QString::fromLatin1(token.key)).toString();
        if (!value.isEmpty()) {
            qputenv(token.variable, value.toUtf8());
        }
    }
}

}  // namespace lumaru
