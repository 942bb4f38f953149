#pragma once

// A disk that is full past a given size, for real write failures even as root:
// RLIMIT_FSIZE makes writes beyond the limit fail with EFBIG (SIGXFSZ ignored).
// The old limit and signal handler come back when the guard goes. Windows has
// no such limit: a test that needs it starts with SKIP_WITHOUT_FILE_SIZE_LIMIT().

#include <QtGlobal>

#ifdef Q_OS_WIN
#define SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                                       \
    QSKIP("Windows has no per-process file size limit (setrlimit) to make a full disk with")

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64) {}
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active = false;
};
#else
#include <csignal>
#include <sys/resource.h>

#define SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                                       \
    do {                                                                                                     \
    } while (false)

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = rlim_t(bytes);
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
#endif
