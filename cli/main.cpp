#include "cli/CommandLine.h"
#include "cli/ConsoleStream.h"

#include <QCoreApplication>
#include <QTranslator>

int main(int argc, char *argv[])
{
    ConsoleStream::SetUp();
    // argv goes to Qt untouched: on Windows, arguments() then reads the wide command line.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrevale-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTREVALE_VERSION));
    // The engine's messages in English, as every text of the command line.
    QTranslator english;
    if (english.load(QStringLiteral(":/translations/ostrevale-cli_en.qm")))
        QCoreApplication::installTranslator(&english);
    return CommandLine().Run(QCoreApplication::arguments());
}
