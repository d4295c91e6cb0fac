#include "updater/CommandLine.h"

namespace norla::quillet {

std::optional<UpdateRequest> ParseCommandLine(const QString& text, const QString& callerCode) {
    if (text.isEmpty() || callerCode.isEmpty())
        return std::nullopt;
    const bool web = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!web || text.indexOf(QLatin1Char('#'), 1) < 0)
        return std::nullopt;
    const QStringList fields = text.split(QLatin1Char('#'));
    if (fields.size() < 4 || fields[3] != callerCode)
        return std::nullopt;
    return UpdateRequest{fields[0], fields[1], fields[2]};
}

QString JoinArguments(const QStringList& argumentsAfterProgram) {
    return argumentsAfterProgram.join(QLatin1Char(' '));
}

// Only "/" counts: a path written with backslashes alone is taken as a bare name.
bool IsBareFileName(const QString& target) {
    return !target.contains(QLatin1Char('/'));
}

QString TargetPath(const QString& target, const QString& updaterDir) {
    return IsBareFileName(target) ? updaterDir + QLatin1Char('/') + target : target;
}

}  // namespace norla::quillet
