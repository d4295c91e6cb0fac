#pragma once
// The launcher's command line: "address#display name#target#caller code".
#include <QString>
#include <QStringList>
#include <optional>

namespace norla::quillet {

struct UpdateRequest {
    QString address;      // http:// or https://
    QString displayName;  // window caption and part of the progress text
    QString target;       // as given: a path, or a bare file name
};

// The fields of a valid command line, or nullopt when it is empty, does not start with an
// http(s) address, has fewer than four fields or carries another caller code. An empty
// configured caller code accepts nothing.
std::optional<UpdateRequest> ParseCommandLine(const QString& text, const QString& callerCode);

// The command-line text after the program name; a launcher that split it at spaces gets it back.
QString JoinArguments(const QStringList& argumentsAfterProgram);

// A target without "/" is a bare file name, meant for the updater's own folder.
bool IsBareFileName(const QString& target);

// Where the download is written: the target itself, or updaterDir/target for a bare name.
QString TargetPath(const QString& target, const QString& updaterDir);

}  // namespace norla::quillet
