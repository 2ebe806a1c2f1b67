#include "blocking/stand_ins.h"

#include <QBuffer>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

#include "blocking/shipped_folder.h"
#include "toolkit/browser_profile.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

// The largest stand-in is a second of silent video; nothing of the folder comes near this.
constexpr qint64 kMaxStandInBytes = qint64{1} << 20;

QString& HandedInFolder() {
    static QString folder;
    return folder;
}

// A plain file name of the folder: letters, digits, '.', '-' and '_', no path.
bool IsStandInName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

QString PathOf(std::string_view name) {
    return StandInsFolder() + QLatin1Char('/') +
           QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QByteArray TypeOf(const QString& name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".js", "application/javascript"},
        {".html", "text/html"},
        {".css", "text/css"},
        {".gif", "image/gif"},
        {".png", "image/png"},
        {".mp4", "video/mp4"},
        {".mp3", "audio/mpeg"},
        {".xml", "text/xml"},
        {".json", "application/json"},
        {".txt", "text/plain"},
    };
    for (const auto& [ending, type] : kTypes) {
        if (name.endsWith(QLatin1String(ending))) {
            return type;
        }
    }
    return "text/plain";  // "empty"
}

}  // namespace

QString StandInsFolder() {
    return ShippedFolder(HandedInFolder(), QStringLiteral("resources"),
                         QStringLiteral(LUMARU_BUILD_RESOURCES_DIR));
}

void SetStandInsFolder(const QString& folder) {
    HandedInFolder() = folder;
}

bool HasStandIn(std::string_view name) {
    return IsStandInName(name) && QFileInfo(PathOf(name)).isFile();
}

QUrl StandInUrl(std::string_view name) {
    QUrl url;
    url.setScheme(QLatin1String(kProgramScheme));
    url.setPath(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    return url;
}

void StandInHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QByteArray name = job->requestUrl().path().toLatin1();
    const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
    if (!IsStandInName(view)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString path = PathOf(view);
    if (!QFileInfo(path).isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(ReadWholeFile(path, kMaxStandInBytes));
    job->reply(TypeOf(path), body);
}

}  // namespace lumaru
