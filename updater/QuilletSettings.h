#pragma once
// The updater's own settings: $XDG_CONFIG_HOME/Quillet/quillet.ini, section [General].
#include <QString>

namespace norla::quillet {

struct QuilletSettings {
    QString callerCode;    // "callercode": what the launcher passes as the fourth field
    QString publisherKey;  // "publisherkey": Ed25519 public key of the publisher, 64 hex digits
};

QString QuilletSettingsPath();

// Values from the file; a missing value takes its default.
QuilletSettings LoadQuilletSettings();

// The version of the program last installed under the file name `name` ([installed] of the
// settings file `file`); empty when none was recorded or `file` is empty. An update may not be
// older.
QString InstalledVersion(const QString& file, const QString& name);
void RecordInstalledVersion(const QString& file, const QString& name, const QString& version);

}  // namespace norla::quillet
