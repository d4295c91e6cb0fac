// The updater's command line: only "http(s) address#name#target#caller code" with the configured
// code is accepted, its fields hold no "#", and a bare target name stays in the updater's folder.
#include <QString>
#include <QStringList>

#include "tests/fuzz/FuzzSupport.h"
#include "updater/CommandLine.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The launcher may have split the line at spaces; it is joined again.
    const QString line = norla::quillet::JoinArguments(text.split(QLatin1Char(' ')));
    Check(line == text, "arguments split at spaces join back to the line");
    const QString code = QStringLiteral("7d3c");
    const auto request = norla::quillet::ParseCommandLine(line, code);
    if (!request)
        return 0;
    Check(request->address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
              request->address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
          "only a web address is downloaded");
    for (const QString* field : {&request->address, &request->displayName, &request->target})
        Check(!field->contains(QLatin1Char('#')), "a field holds no separator");
    Check(line.split(QLatin1Char('#')).value(3) == code, "the caller code matches");
    const QString dir = QStringLiteral("/opt/norla/updater");
    if (norla::quillet::IsBareFileName(request->target))
        Check(norla::quillet::TargetPath(request->target, dir).startsWith(dir + QLatin1Char('/')),
              "a bare name is written into the updater's folder");
    else
        Check(norla::quillet::TargetPath(request->target, dir) == request->target,
              "a path is written where it names");
    return 0;
}
