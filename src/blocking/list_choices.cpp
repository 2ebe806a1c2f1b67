#include "blocking/list_choices.h"

#include <QStringList>

#include "toolkit/user_settings.h"

namespace lumaru {
namespace {

const QString kOffKey = QStringLiteral("filterlists/off");
const QString kAddedKey = QStringLiteral("filterlists/added");
const QString kOwnKey = QStringLiteral("filterlists/own");

std::vector<std::string> Strings(const QVariant& value) {
    std::vector<std::string> strings;
    for (const QString& text : value.toStringList()) {
        if (!text.isEmpty()) {
            strings.push_back(text.toStdString());
        }
    }
    return strings;
}

QStringList List(const std::vector<std::string>& strings) {
    QStringList list;
    for (const std::string& text : strings) {
        list << QString::fromStdString(text);
    }
    return list;
}

}  // namespace

ListChoices ReadListChoices() {
    const QVariantMap values = ReadSettings({kOffKey, kAddedKey, kOwnKey});
    ListChoices choices;
    choices.off = Strings(values.value(kOffKey));
    choices.added = Strings(values.value(kAddedKey));
    choices.own = Strings(values.value(kOwnKey));
    return choices;
}

void WriteListChoices(const ListChoices& choices) {
    WriteSettings({{kOffKey, List(choices.off)},
                   {kAddedKey, List(choices.added)},
                   {kOwnKey, List(choices.own)}});
}

}  // namespace lumaru
