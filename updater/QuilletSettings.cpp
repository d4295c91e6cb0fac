#include "updater/QuilletSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace norla::quillet {
namespace {

struct SettingDefault {
    const char* key;
    const char* value;
};

// The caller code the launcher is built with. The publisher key is a placeholder (the SHA-256
// of a fixed phrase, so nobody holds its private key): every download fails verification until
// the real key is configured.
constexpr SettingDefault kCallerCode{"callercode", "418203957"};
constexpr SettingDefault kPublisherKey{
    "publisherkey", "8c954c1d068c5ab60ebae7244c90643d48e0387da98dc8a943dc4bf7e848d7f1"};

constexpr QLatin1StringView kInstalledGroup("installed");

QString Read(const QSettings& store, const SettingDefault& setting) {
    return store.value(QLatin1String(setting.key), QString::fromLatin1(setting.value)).toString();
}

}  // namespace

QString QuilletSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/Quillet/quillet.ini");
}

QuilletSettings LoadQuilletSettings() {
    const QSettings store(QuilletSettingsPath(), QSettings::IniFormat);
    return {Read(store, kCallerCode), Read(store, kPublisherKey)};
}

QString InstalledVersion(const QString& file, const QString& name) {
    if (file.isEmpty() || name.isEmpty())
        return {};
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(kInstalledGroup);
    return store.value(name).toString();
}

void RecordInstalledVersion(const QString& file, const QString& name, const QString& version) {
    if (file.isEmpty() || name.isEmpty())
        return;
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(kInstalledGroup);
    store.setValue(name, version);
    store.endGroup();
    store.sync();
}

}  // namespace norla::quillet
