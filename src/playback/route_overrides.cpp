#include "playback/route_overrides.h"

#include "net/url_parts.h"
#include "playback/route_table.h"
#include "toolkit/user_settings.h"

namespace lumaru {
namespace {

QString OverrideKey(std::size_t route) {
    return QStringLiteral("routes/override%1").arg(route);
}

}  // namespace

RouteTable LoadRouteOverrides() {
    RouteTable overrides;
    QStringList keys;
    for (std::size_t route = 0; route < overrides.size(); ++route) {
        keys << OverrideKey(route);
    }
    const QVariantMap saved = ReadSettings(keys);
    for (std::size_t route = 0; route < overrides.size(); ++route) {
        const std::string value = saved.value(OverrideKey(route)).toString().toStdString();
        if (IsPlainWebAddress(value)) {
            overrides[route] = value;
        }
    }
    return overrides;
}

void SaveRouteOverrides(const RouteTable& overrides) {
    QVariantMap values;
    for (std::size_t route = 0; route < overrides.size(); ++route) {
        values.insert(OverrideKey(route), QString::fromStdString(overrides[route]));
    }
    WriteSettings(values);
}

void ApplySavedRouteOverrides() {
    State().routeOverrides = LoadRouteOverrides();
}

std::optional<std::string> RouteOverrideFromText(const QString& text, QString* problem) {
    const std::string value = text.trimmed().toStdString();
    if (value.empty() || IsPlainWebAddress(value)) {
        return value;
    }
    *problem = QStringLiteral("须为 http:// 或 https:// 开头的网址");
    return std::nullopt;
}

}  // namespace lumaru
