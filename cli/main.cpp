#include "cli/CommandLine.h"
#include "cli/ConsoleStream.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    ConsoleStream::SetUp();
    // argv goes to Qt untouched: on Windows, arguments() then reads the wide command line.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrevale-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTREVALE_VERSION));
    return CommandLine().Run(QCoreApplication::arguments());
}
