// The command line speaks English, also where the engine speaks: every engine
// message that a command can provoke on real files, through the real binary, and
// the embedded translation for every text the engine has.

#include "ArchiveFixtures.h"
#include "CliRunner.h"
#include "TestFolder.h"

#include "archive/IMGClass.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Fixtures;

namespace {

// The prefix the binary puts before each message on standard error; every expected error below is
// this prefix, the message and one newline, and nothing else.
const QString kErr = QStringLiteral("ostrevale-cli: ");

// Chinese, Japanese and Korean characters, and the full-width punctuation of Chinese texts.
bool HasCjk(const QString &text)
{
    // Built once, on the first call; a single matching character anywhere in the text is enough,
    // so one stray ideograph or full-width comma fails the check.
    static const QRegularExpression cjk(
        QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{AC00}-\\x{D7AF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(cjk);
}

// One message of a translation file: the context it sits under and its source text, as read from
// the XML.
struct SourceText
{
    QString context;
    QString source;
};

// The source texts of a translation file, in its order.
std::vector<SourceText> SourceTexts(const QString &tsPath, QString *failure)
{
    QFile file(tsPath);
    // A file that cannot be opened sets failure and yields no texts, which the callers' emptiness
    // checks then also catch.
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("cannot read ") + tsPath;
        return {};
    }
    std::vector<SourceText> texts;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start elements matter; text, end tags and everything else are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A name element sets the context for every source that follows it, up to the next name
        // element.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            texts.push_back({context, xml.readElementText()});
    }
    // A parse error is reported through failure, but the texts read before it are still returned.
    // Failure is only ever assigned, never cleared, so a caller that shares one string across
    // reads keeps the last error set.
    if (xml.hasError())
        *failure = tsPath + QStringLiteral(": ") + xml.errorString();
    return texts;
}

// Joins context and source with a bar, so "ctx" and "text" become "ctx|text". The same source
// under two contexts gives two keys, and a repeated pair gives one.
QSet<QString> Keys(const std::vector<SourceText> &texts)
{
    QSet<QString> keys;
    for (const SourceText &text : texts)
        keys.insert(text.context + QLatin1Char('|') + text.source);
    return keys;
}

} // namespace

class TestCliMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void engineMessagesInEnglish_data();
    void engineMessagesInEnglish();
    void fileInUseInEnglish();
    void everyEngineTextHasEnglish();
    void translationHoldsEveryEngineText();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Renewed by init before each test function, so every data row starts from the same set of
    // files.
    TestFolder dir;
};

void TestCliMessages::init()
{
    QVERIFY(dir.Renew());
    // Two entries; the "file name taken" row renames a.dff to B.TXD, which clashes with b.txd
    // regardless of case.
    const std::vector<Record> records = {{1, 1, "a.dff"}, {2, 2, "b.txd"}};
    QVERIFY(WriteVer1(path("a.img"), records));
    QVERIFY(WriteVer2(path("v2.img"), records));
    // A second archive that exists only so that converting a.img into it is refused as already
    // existing.
    QVERIFY(WriteVer2(path("old.img"), records));
    QVERIFY(WriteFile(path("new.dff"), Pattern(7, 100)));
    QVERIFY(WriteFile(path("abcdefghijklmnopqrstuvwxyz.dff"), Pattern(8, 100)));
    // An empty data file next to bad.dir; the "directory size" row lists bad.img and expects the
    // message to name bad.dir.
    QVERIFY(WriteFile(path("bad.img"), QByteArray()));
    QVERIFY(WriteFile(path("bad.dir"), QByteArray(33, '\0')));
    // A folder with an archive's name, so opening it as an archive fails.
    QVERIFY(QDir(dir.path()).mkdir("folder.img"));
    // An empty folder, so adding it finds nothing to import.
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    // One byte more than an entry can hold, without writing them.
    QFile big(path("big.bin"));
    // Both the open and the resize must succeed, or the "file too large" row would test nothing.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxEntryBytes + 1));
}

void TestCliMessages::engineMessagesInEnglish_data()
{
    // Each row gives the arguments after the program name and the expected message without the
    // prefix or the newline.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("opening failed") << QStringList{"add", "folder.img", "new.dff"}
                                    << "opening folder.img failed";
    QTest::newRow("file too large") << QStringList{"add", "a.img", "big.bin"} << "file big.bin is too large";
    QTest::newRow("file name too long") << QStringList{"add", "a.img", "abcdefghijklmnopqrstuvwxyz.dff"}
                                        << "file name abcdefghijklmnopqrstuvwxyz.dff is too long";
    QTest::newRow("file name not valid")
        << QStringList{"rename", "v2.img", "a.dff", "x/y.dff"} << "file name x/y.dff is not valid";
    QTest::newRow("file name taken") << QStringList{"rename", "a.img", "a.dff", "B.TXD"}
                                     << "file name B.TXD already exists";
    // The folder "nowhere" is never made, so the new archive cannot be created.
    QTest::newRow("creating failed") << QStringList{"create", "--version", "2", "nowhere/new.img"}
                                     << "creating nowhere/new.img failed";
    QTest::newRow("output folder") << QStringList{"extract", "a.img", "-o", "missing-folder"}
                                   << "the output folder cannot be accessed";
    QTest::newRow("directory size") << QStringList{"list", "bad.img"}
                                    << "IMG directory bad.dir has an invalid size";
    QTest::newRow("directory file") << QStringList{"list", "a.dir"}
                                    << "IMG file a.dir is a directory file; open a.img";
    QTest::newRow("one file for both")
        << QStringList{"info", "ab"} << "IMG file ab cannot be both the data file and the directory file";
    QTest::newRow("source is the target") << QStringList{"add", "a.img", "--from", "a.img"}
                                          << "source IMG file a.img is the same as the target";
    QTest::newRow("target is the source") << QStringList{"convert", "v2.img", "v2.img", "--version", "1"}
                                          << "target v2.img is the source IMG file";
    QTest::newRow("target exists") << QStringList{"convert", "a.img", "old.img", "--version", "2"}
                                   << "file old.img already exists";
    QTest::newRow("no files to import") << QStringList{"add", "a.img", "empty"} << "no files to import";
}

void TestCliMessages::engineMessagesInEnglish()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    // Only the "one file for both" row names ab, so the file is written here for that row alone
    // rather than in init.
    if (args.last() == QLatin1String("ab"))
        QVERIFY(WriteFile(path("ab"), QByteArray(32, '\0')));
    const CliResult result = RunCli(dir.path(), args);
    // The whole of standard error must be this one line, so an extra or translated line fails the
    // row.
    QCOMPARE(result.err, kErr + err + QLatin1Char('\n'));
    QCOMPARE(result.exitCode, 1);
    // Standard output is checked too, so a Chinese text cannot slip out by another stream.
    QVERIFY2(!HasCjk(result.out + result.err), qPrintable(result.out + result.err));
}

void TestCliMessages::fileInUseInEnglish()
{
    // The archive stays open for changes in this process for the whole function, so it is held
    // while the binary tries to add to it.
    IMGClass holder;
    QVERIFY(holder.OpenArchive(path("a.img"), IMGClass::OpenForChanges));
    const CliResult result = RunCli(dir.path(), {"add", "a.img", "new.dff"});
    QCOMPARE(result.err, kErr + "IMG file a.img is in use by another program\n");
    QCOMPARE(result.exitCode, 1);
}

// Every text of the engine, also those no command provokes on ordinary files (a
// failed read or write, a temporary file that cannot be made), as the program
// translates it: its own translation file compiled as it embeds it.
void TestCliMessages::everyEngineTextHasEnglish()
{
    QString failure;
    // Both the file paths are given by the build; the .ts file supplies the source texts and the
    // .qm file the translations embedded in the binary.
    const std::vector<SourceText> texts = SourceTexts(QStringLiteral(OSTREVALE_CLI_TS), &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // An empty list would let the loop pass without checking anything.
    QVERIFY(!texts.empty());
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(OSTREVALE_CLI_QM)));
    for (const SourceText &text : texts) {
        // The translator returns an empty string for a text it does not hold, which the next check
        // catches.
        const QString translated =
            english.translate(text.context.toUtf8().constData(), text.source.toUtf8().constData());
        const QString where = text.context + QStringLiteral(": '") + text.source + QStringLiteral("' -> '") +
                              translated + QLatin1Char('\'');
        // Trimmed, so a translation made only of spaces counts as missing.
        QVERIFY2(!translated.trimmed().isEmpty(), qPrintable(where));
        QVERIFY2(!HasCjk(translated), qPrintable(where));
        // The pieces join as the source's do: a space stays where the path meets the text.
        QVERIFY2(translated.startsWith(QLatin1Char(' ')) == text.source.startsWith(QLatin1Char(' ')) &&
                     translated.endsWith(QLatin1Char(' ')) == text.source.endsWith(QLatin1Char(' ')),
                 qPrintable(where));
    }
}

// A text added to the engine without its English would reach the command line in Chinese.
void TestCliMessages::translationHoldsEveryEngineText()
{
#ifdef Q_OS_WIN
    QSKIP("lupdate is a tool of the build machine");
#else
    // The scratch folder and the fresh file in it are removed when the function returns.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString fresh = scratch.filePath(QStringLiteral("fresh.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(OSTREVALE_SOURCE_DIR));
    // Run from the source tree over the archive, renderware and cli folders, without locations and
    // without obsolete entries, so the fresh file holds just the texts the code now has.
    lupdate.start(QStringLiteral(OSTREVALE_LUPDATE),
                  {"-I", ".", "-locations", "none", "-no-obsolete", "archive", "renderware", "cli", "-ts", fresh});
    // Two minutes; waitForFinished also returns false if the tool never started.
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
    QString failure;
    // One failure string serves both reads and is checked once, after the second.
    const QSet<QString> inSources = Keys(SourceTexts(fresh, &failure));
    const QSet<QString> translated = Keys(SourceTexts(QStringLiteral(OSTREVALE_CLI_TS), &failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!inSources.isEmpty());
    // Set differences in both directions: texts the code has that the translation lacks, and texts
    // the translation keeps that the code has dropped.
    QStringList missing = (inSources - translated).values();
    QStringList stale = (translated - inSources).values();
    // Sorted so the failure message is stable from run to run.
    missing.sort();
    stale.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("not in the translation: " + missing.join(", ")));
    QVERIFY2(stale.isEmpty(),
             qPrintable("in the translation, no longer in the sources: " + stale.join(", ")));
#endif
}

QTEST_GUILESS_MAIN(TestCliMessages)
#include "tst_cli_messages.moc"
