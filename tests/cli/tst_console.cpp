/*
 * Checks that ConsoleStream::Write passes bytes to a plain file unchanged and shows UTF-8 text
 * correctly on a real terminal, and that ConsoleStream and ProgressPrinter can tell a file from a
 * terminal. TestTerminal builds that terminal for each platform and reads back what it shows or
 * received. Cut and EveryByte split a message into pieces, so that characters can be broken across
 * writes. Each data function supplies the pieces and, for terminals, the text expected; each test
 * writes the pieces in order and compares the whole.
 */
#include "cli/ConsoleStream.h"
#include "cli/ProgressPrinter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// A real terminal to write to, `kColumns` wide where the system lets the width
// be set: a pseudo-terminal on POSIX, a console screen buffer on Windows.
class TestTerminal
{
public:
    // Differs from 80, the width TerminalColumns reports for a plain file, so comparing against it
    // tells a measured width apart from that fallback.
    static constexpr int kColumns = 123;

    TestTerminal();
    ~TestTerminal();
    TestTerminal(const TestTerminal &) = delete;
    TestTerminal &operator=(const TestTerminal &) = delete;

    // Empty when the terminal is there, else why not.
    QString Problem() const { return problem; }
    // Null when Problem() is not empty; the tests skip before they use it.
    std::FILE *Stream() const { return stream; }
    // The width the terminal says it has.
    int Columns() const;
    // What the terminal shows (Windows) or received (POSIX, in raw mode) of one line of text.
    QString Shown();

private:
    QString problem;
    std::FILE *stream = nullptr;
#ifdef Q_OS_WIN
    // Owned here until the constructor wraps it in `stream`; after that, closing the stream closes
    // it as well.
    HANDLE buffer = INVALID_HANDLE_VALUE;
#else
    // Master side of the pseudo-terminal; Shown reads from it what was written to the slave side,
    // which `stream` owns.
    int master = -1;
#endif
};

#ifdef Q_OS_WIN

TestTerminal::TestTerminal()
{
    // A new screen buffer of the test's own, which starts blank, so Shown reads only what the test
    // wrote.
    buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    DWORD mode = 0;
    // GetConsoleMode fails on a handle that is not a console, which turns a missing console into a
    // skip instead of a failure.
    if (buffer == INVALID_HANDLE_VALUE || !GetConsoleMode(buffer, &mode)) {
        problem = QStringLiteral("no console to write to (under Wine: started without a terminal)");
        return;
    }
    // As ConsoleStream::SetUp asks of the console behind stderr.
    SetConsoleMode(buffer, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // The buffer is 123 by 50 and the window is 123 columns by rows 0 to 24; the buffer is sized
    // first because a console window may not be larger than its buffer.
    const COORD size = {SHORT(kColumns), 50};
    const SMALL_RECT window = {0, 0, SHORT(kColumns - 1), 24};
    SetConsoleScreenBufferSize(buffer, size);
    SetConsoleWindowInfo(buffer, TRUE, &window);
    // The handle becomes a C runtime descriptor and then a C stream; binary mode keeps the runtime
    // from turning "\n" into "\r\n" on the way.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(buffer), _O_WRONLY | _O_BINARY);
    stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!stream)
        problem = QStringLiteral("the console buffer gives no C stream");
}

TestTerminal::~TestTerminal()
{
    if (stream)
        std::fclose(stream); // closes the buffer too
    else if (buffer != INVALID_HANDLE_VALUE)
        CloseHandle(buffer);
}

int TestTerminal::Columns() const
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The window bounds are inclusive, so Left 0 and Right 122 give 123; -1 when the buffer cannot
    // be queried.
    return GetConsoleScreenBufferInfo(buffer, &info) ? info.srWindow.Right - info.srWindow.Left + 1 : -1;
}

QString TestTerminal::Shown()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return QStringLiteral("<no buffer information>");
    // Reads only the first row, dwSize.X cells from the corner, because every text in these tests
    // fits on one row.
    std::vector<wchar_t> cells(size_t(info.dwSize.X));
    DWORD read = 0;
    ReadConsoleOutputCharacterW(buffer, cells.data(), DWORD(cells.size()), COORD{0, 0}, &read);
    const QString row = QString::fromWCharArray(cells.data(), int(read));
    int end = row.size();
    // Cells that were never written hold spaces, so trailing spaces are dropped; this also drops
    // any trailing spaces the text itself had.
    while (end > 0 && row.at(end - 1) == QLatin1Char(' '))
        --end;
    return row.left(end);
}

#else

TestTerminal::TestTerminal()
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        problem = QStringLiteral("no pseudo-terminal");
        return;
    }
    // The slave descriptor passes to `stream` through fdopen at the end; Stream writes to this
    // side.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        problem = QStringLiteral("the pseudo-terminal does not open");
        return;
    }
    ::cfmakeraw(&raw); // the bytes as written, "\n" not made "\r\n"
    ::tcsetattr(slave, TCSANOW, &raw);
    // The size is set on the master and belongs to the pseudo-terminal, so code that queries the
    // slave stream sees the same width.
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = 25;
    ::ioctl(master, TIOCSWINSZ, &size);
    stream = ::fdopen(slave, "w");
}

TestTerminal::~TestTerminal()
{
    if (stream)
        std::fclose(stream);
    if (master >= 0)
        ::close(master);
}

int TestTerminal::Columns() const
{
    // Returns the width set in the constructor instead of querying the device.
    return kColumns;
}

QString TestTerminal::Shown()
{
    QByteArray received;
    // Each poll waits at most 100 ms, so the loop stops once no new bytes arrive for that long or
    // the read reports end or error.
    pollfd ready{master, POLLIN, 0};
    char chunk[4096];
    while (::poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN)) {
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        received.append(chunk, int(n));
    }
    // In raw mode the received bytes are exactly what Write sent, so decoding them as UTF-8 yields
    // the text the row expects.
    return QString::fromUtf8(received);
}

#endif

// A byte string cut into pieces at the given offsets.
QByteArrayList Cut(const QByteArray &bytes, const QList<int> &offsets)
{
    // Offsets must rise and stay within the array; Cut("abcdef", {1, 3}) gives "a", "bc" and
    // "def", and empty offsets give the whole array as one piece.
    QByteArrayList pieces;
    int from = 0;
    for (int at : offsets) {
        pieces << bytes.mid(from, at - from);
        from = at;
    }
    pieces << bytes.mid(from);
    return pieces;
}

// One piece per byte, so each multibyte character is spread over as many writes as it has bytes.
QByteArrayList EveryByte(const QByteArray &bytes)
{
    QByteArrayList pieces;
    for (const char c : bytes)
        pieces << QByteArray(1, c);
    return pieces;
}

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void fileGetsTheBytes_data();
    void fileGetsTheBytes();
    void fileHasNoProgressBar();
    void terminalShowsTheText_data();
    void terminalShowsTheText();
    void terminalHasTheProgressBar();
};

void TestConsole::fileGetsTheBytes_data()
{
    QTest::addColumn<QByteArrayList>("pieces");

    // Multibyte text with backslashes and a closing line feed, so that cuts can fall inside
    // characters.
    const QByteArray message = QStringLiteral("写入 D:\\模组\\gta3.img 失败\n").toUtf8();
    QTest::newRow("lines end in a line feed alone") << QByteArrayList{"f1.dff\t6\t0\t2048\n", "end\n"};
    // 3 is inside the first character: a pipe gets its bytes as they come, nothing held back.
    QTest::newRow("a character split between writes") << Cut(message, {1, 3, 12});
    QTest::newRow("one byte per write") << EveryByte(message);
    // Invalid UTF-8, an embedded NUL, a bare CR, CRLF and a lead byte with nothing after it; the
    // explicit length 6 is needed because the literal holds a NUL, and a file must receive all of
    // these unchanged.
    QTest::newRow("entry bytes that are no text")
        << QByteArrayList{QByteArray("\xff\xfe\0\r\n\x1a", 6), QByteArray("\r\r\n\xe6")};
    // A single empty write must leave the file empty.
    QTest::newRow("nothing") << QByteArrayList{QByteArray()};
}

void TestConsole::fileGetsTheBytes()
{
    QFETCH(QByteArrayList, pieces);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // Binary mode, so the runtime adds no CR in front of a line feed on Windows.
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(file);
    for (const QByteArray &piece : pieces)
        ConsoleStream::Write(file, piece.constData(), size_t(piece.size()));
    std::fclose(file);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // join() without a separator concatenates the pieces, which is exactly what the file must
    // hold.
    QCOMPARE(written.readAll(), pieces.join());
}

void TestConsole::fileHasNoProgressBar()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::FILE *file = std::fopen(QFile::encodeName(dir.filePath(QStringLiteral("err.txt"))).constData(), "wb");
    QVERIFY(file);
    // A file is no terminal: its column count is 0, no progress bar is wanted, and TerminalColumns
    // falls back to 80.
    QVERIFY(!ConsoleStream::IsTerminal(file));
    QCOMPARE(ConsoleStream::Columns(file), 0);
    QVERIFY(!ProgressPrinter::WantedOn(file, false));
    QCOMPARE(ProgressPrinter::TerminalColumns(file), 80);
    std::fclose(file);
}

void TestConsole::terminalShowsTheText_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QString>("shown");

    // No line feed here, unlike the file test, because the Windows reader looks at the first row
    // only.
    const QString message = QStringLiteral("写入 D:\\模组\\gta3.img 失败");
    const QByteArray bytes = message.toUtf8();
    QTest::newRow("plain text") << QByteArrayList{"ostrevale-cli: ", "done"}
                                << QStringLiteral("ostrevale-cli: done");
    QTest::newRow("Chinese in one write") << QByteArrayList{bytes} << message;
    // 1 and 2 are inside the first character, 10 inside 组.
    QTest::newRow("characters split between writes") << Cut(bytes, {1, 2, 10}) << message;
    QTest::newRow("one byte per write") << EveryByte(bytes) << message;
    const QString scripts = QStringLiteral("Ελληνικά Русский 日本語 한국어.dff");
    // Each Greek letter takes two bytes, so offset 5 falls inside the third letter.
    QTest::newRow("other scripts") << Cut(scripts.toUtf8(), {5, 23}) << scripts;
#ifdef Q_OS_WIN
    // A console shows characters, so bytes that are no UTF-8 become replacement characters.
    QTest::newRow("bytes that are no UTF-8") << QByteArrayList{"a\xff", "b"}
                                            << QStringLiteral("a\uFFFDb");
#endif
}

void TestConsole::terminalShowsTheText()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QString, shown);
    // A new terminal for each row, so Shown sees only that row's writes.
    TestTerminal terminal;
    if (!terminal.Problem().isEmpty())
        QSKIP(qPrintable(terminal.Problem()));
    for (const QByteArray &piece : pieces)
        ConsoleStream::Write(terminal.Stream(), piece.constData(), size_t(piece.size()));
    QCOMPARE(terminal.Shown(), shown);
}

void TestConsole::terminalHasTheProgressBar()
{
    TestTerminal terminal;
    if (!terminal.Problem().isEmpty())
        QSKIP(qPrintable(terminal.Problem()));
    // The same stream must count as a terminal, want the bar when the second argument is false but
    // not when it is true, and report the width the terminal itself reports.
    QVERIFY(ConsoleStream::IsTerminal(terminal.Stream()));
    QVERIFY(ProgressPrinter::WantedOn(terminal.Stream(), false));
    QVERIFY(!ProgressPrinter::WantedOn(terminal.Stream(), true));
    QCOMPARE(ConsoleStream::Columns(terminal.Stream()), terminal.Columns());
    QCOMPARE(ProgressPrinter::TerminalColumns(terminal.Stream()), terminal.Columns());
}

// Runs the tests without creating an application object for widgets.
QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
