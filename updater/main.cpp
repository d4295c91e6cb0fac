// Quillet: downloads the file named on its command line, verifies it and runs it.
#include <QApplication>
#include <QStringList>

#include "updater/CommandLine.h"
#include "updater/Form1.h"
#include "updater/QuilletSettings.h"

int main(int argc, char** argv) {
    using namespace norla::quillet;
    // Checked before any window system is touched: a wrong start ends without a trace.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QuilletSettings settings = LoadQuilletSettings();
    const std::optional<UpdateRequest> request =
        ParseCommandLine(JoinArguments(arguments), settings.callerCode);
    if (!request)
        return 0;

    // Qt sees the program name only: the launcher's text is ours, never Qt options such as
    // "-platformpluginpath" that would load code from a path it names.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Form1 form({*request,
                settings.publisherKey,
                QCoreApplication::applicationDirPath(),
                {},
                QuilletSettingsPath()});
    QObject::connect(&form, &Form1::Ended, &app, [] { QCoreApplication::exit(0); });
    form.show();
    return app.exec();
}
