#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdio>

#include "common/endpoints.h"
#include "net/url_parts.h"

namespace lumaru {
namespace {

// The options QGuiApplication and QApplication take for themselves. They are accepted here and
// left in argv, where the application object reads and removes them.
constexpr const char* kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "qmljsdebugger"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The configuration page a --config argument names, or nothing with the reason in `error`: an
// http or https address with a host, as given, or a readable local file, by its absolute path.
std::optional<std::string> ConfigAddress(const QString& argument, QString* error) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    QString path = argument;
    if (const QRegularExpressionMatch match = scheme.match(argument); match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        const QUrl url(argument);
        if (name == QLatin1String("http") || name == QLatin1String("https")) {
            if (!url.isValid() || url.host().isEmpty()) {
                *error = QStringLiteral("'%1' is not a web address.").arg(argument);
                return std::nullopt;
            }
            return url.toEncoded().toStdString();
        }
        if (name != QLatin1String("file") || !url.isValid() || !url.isLocalFile()) {
            *error = QStringLiteral("'%1' is neither an http or https address nor a local file.")
                         .arg(argument);
            return std::nullopt;
        }
        path = url.toLocalFile();
    }
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) {
        *error = QStringLiteral("cannot read the configuration page '%1'.").arg(argument);
        return std::nullopt;
    }
    return "file://" + file.absoluteFilePath().toStdString();
}

// The address a positional argument names to play: an http or https address with a host, its
// characters outside printable ASCII percent-encoded as a browser's address bar sends them.
std::optional<std::string> PlayAddress(const QString& argument, QString* error) {
    const QUrl url(argument.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    std::string encoded = url.toEncoded().toStdString();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !IsPlainWebAddress(encoded)) {
        *error = QStringLiteral("'%1' is not an http or https address to play.").arg(argument);
        return std::nullopt;
    }
    return encoded;
}

}  // namespace

void ApplyStartOptions(const StartOptions& options) {
    if (!options.configAddress.empty()) {
        Endpoints endpoints = CurrentEndpoints();
        endpoints.remoteConfig = options.configAddress;
        SetEndpoints(endpoints);
    }
}

std::optional<int> HandleCommandLine(int argc, char* argv[], const ProgramInfo& program,
                                     StartOptions* options) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const QString name = QString::fromUtf8(program.name);

    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform offscreen), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromUtf8(program.description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows these options and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Reads the configuration page at ADDRESS instead of the maker's: an http or "
                       "https address, or a page of your own in a local file."),
        QStringLiteral("ADDRESS"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(config);
    parser.addPositionalArgument(
        QStringLiteral("ADDRESS"),
        QStringLiteral("A video page's http or https address, played through the selected route "
                       "once the routes are read. A running program is handed the address (or, "
                       "without one, brought to the front) and this start ends."),
        QStringLiteral("[ADDRESS]"));
    for (const char* option : kQtValueOptions) {
        QCommandLineOption qtOption(QString::fromLatin1(option), QString(),
                                    QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    for (const char* option : kQtFlagOptions) {
        QCommandLineOption qtOption(QString::fromLatin1(option));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }

    const auto fail = [&](const QString& error) {
        Print(stderr,
              QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(name, error));
        return 2;
    };
    if (!parser.parse(arguments)) {
        return fail(parser.errorText());
    }
    if (parser.isSet(help)) {
        // Without an application object Qt cannot name the command in the usage line.
        QString text = parser.helpText();
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, firstLineEnd, QStringLiteral("Usage: %1 [options] [ADDRESS]").arg(name));
        Print(stdout, text);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(name, QStringLiteral(LUMARU_VERSION)));
        return 0;
    }
    StartOptions start;
    const QStringList addresses = parser.positionalArguments();
    if (addresses.size() > 1) {
        return fail(QStringLiteral("one address at a time, not '%1' and '%2'.")
                        .arg(addresses[0], addresses[1]));
    }
    if (!addresses.isEmpty()) {
        QString error;
        const std::optional<std::string> address = PlayAddress(addresses.constFirst(), &error);
        if (!address) {
            return fail(error);
        }
        start.playAddress = *address;
    }
    if (parser.isSet(config)) {
        QString error;
        const std::optional<std::string> address = ConfigAddress(parser.value(config), &error);
        if (!address) {
            return fail(error);
        }
        start.configAddress = *address;
    }
    if (options) {
        *options = std::move(start);
    }
    return std::nullopt;
}

}  // namespace lumaru
