#include "config/start_config.h"

#include <QDate>
#include <optional>

#include "common/endpoints.h"
#include "common/shared_state.h"
#include "config/kept_config.h"
#include "toolkit/gbk_text.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

std::optional<KeptConfig> LoadKeptConfig() {
    const QByteArray bytes =
        ReadWholeFile(KeptConfigPath(), static_cast<qint64>(kMaxKeptConfigBytes));
    return ParseKeptConfig(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Keeps the page's values; an unchanged file is left alone, so that most starts write nothing.
void KeepConfig(const RemoteConfig& config) {
    const std::string bytes =
        KeptConfigBytes(config, QDate::currentDate().toString(Qt::ISODate).toStdString());
    if (bytes.size() > kMaxKeptConfigBytes) {
        return;
    }
    const QByteArray wanted = QByteArray::fromStdString(bytes);
    if (ReadWholeFile(KeptConfigPath(), static_cast<qint64>(kMaxKeptConfigBytes)) != wanted) {
        WriteFileAtomically(KeptConfigPath(), wanted);
    }
}

// The notice of a start on kept values, in front of whatever notice the page itself gave.
std::string KeptNotice(const std::string& keptOn, const std::string& pageNotice) {
    const QDate day = QDate::fromString(QString::fromStdString(keptOn), Qt::ISODate);
    // The day first: the notice box shows one line whole.
    const QString notice = QStringLiteral("线路沿用%1保存的设置\r\n（暂时读不到配置页）")
                               .arg(day.toString(QStringLiteral("yyyy年M月d日")));
    std::string text = ToGbk(notice);
    if (!pageNotice.empty()) {
        text.append("\r\n").append(pageNotice);
    }
    return text;
}

// The notice of a start with no routes at all: the page gave nothing and nothing is kept. It says
// why the routes are empty and where the user can set them, in place of an empty box.
std::string NoRoutesNotice() {
    // Short enough for the two rows the small notice box shows, the reason first.
    return ToGbk(QStringLiteral("读不到配置页，没有线路：请在“线路设置…”填写或用 --config 指定"));
}

}  // namespace

QString KeptConfigPath() {
    return UserDataFolder() + QStringLiteral("/kept-config");
}

RemoteConfig ReadStartConfiguration() {
    RemoteConfig config = FetchRemoteConfig(CurrentEndpoints().remoteConfig);
    if (HasRoute(config)) {
        KeepConfig(config);
    } else if (const std::optional<KeptConfig> kept = LoadKeptConfig()) {
        TakeKeptValues(kept->values, config);
        config.explain = KeptNotice(kept->keptOn, config.explain);
    } else if (config.explain.empty()) {
        config.explain = NoRoutesNotice();
    }
    StoreRemoteConfig(config, State());
    SetEndpoints(WithPageAddresses(CurrentEndpoints(), config.addresses));
    return config;
}

}  // namespace lumaru
