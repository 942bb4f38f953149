#pragma once

// The other program of the lock and sharing tests: this same test program, started
// again as a child that holds an archive until it is killed, either open for changes
// (and so holding its lock), or as one file merely held open, the way a game or
// another tool holds it: on Windows with a share mode that lets no one else open
// the file, or one that lets others read and write it but not delete or replace it.
// POSIX has no share modes: there the file is simply open.

#include "archive/IMGClass.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include "WindowsApiPath.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

constexpr char kHoldArchiveVariable[] = "OSTREVALE_TEST_HOLD_ARCHIVE";
constexpr char kHoldHowVariable[] = "OSTREVALE_TEST_HOLD_HOW";

enum class Hold {
    Lock,            // the archive opened for changes
    SharingNothing,  // the file open, no one else may open it
    SharingReadWrite // the file open, others may read and write it, not replace it
};

[[noreturn]] inline void WaitUntilKilled()
{
    for (;;) {
#ifdef Q_OS_WIN
        ::Sleep(INFINITE);
#else
        ::pause();
#endif
    }
}

// Opens `path` to read, and leaves it open until the process ends.
inline bool HoldFileOpen(const QString &path, Hold how)
{
#ifdef Q_OS_WIN
    const DWORD share = how == Hold::SharingNothing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    return CreateFileW(WindowsApiPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
#else
    Q_UNUSED(how);
    return ::open(QFile::encodeName(path).constData(), O_RDONLY) >= 0;
#endif
}

// Call first in main: true when this process is a holder; it then never returns
// unless the opening was refused (`*exitCode` 1).
inline bool HoldArchiveIfAsked(int *exitCode)
{
    const QString path = qEnvironmentVariable(kHoldArchiveVariable);
    if (path.isEmpty())
        return false;
    const Hold how = Hold(qEnvironmentVariableIntValue(kHoldHowVariable));
    IMGClass img;
    const bool held = how == Hold::Lock ? img.OpenArchive(path) : HoldFileOpen(path, how);
    std::printf(held ? "held\n" : "refused\n");
    std::fflush(stdout);
    if (held)
        WaitUntilKilled();
    *exitCode = 1;
    return true;
}

class ArchiveHolder
{
public:
    ~ArchiveHolder() { Kill(); }

    // Starts the holder and waits until it holds the archive (or, not locking,
    // the file `path`).
    bool Start(const QString &path, Hold how = Hold::Lock)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldArchiveVariable), path);
        env.insert(QString::fromLatin1(kHoldHowVariable), QString::number(int(how)));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!process.waitForStarted(10000))
            return false;
        while (!process.canReadLine() && process.waitForReadyRead(20000)) {
        }
        return process.readLine().trimmed() == "held";
    }

    // Ends it as a crash would (SIGKILL, TerminateProcess): nothing of its own runs any more.
    void Kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    QProcess process;
};
