/*
 * Checks that CollectFolderFiles returns the absolute paths of the plain, visible files directly
 * inside a folder, sorted by name with case ignored. Hidden files, subfolders and the files inside
 * them are left out. The order comes from the function itself, whatever sorting or filter the QDir
 * passed in carries, so the result does not depend on how the caller set it up.
 */
#include "ArchiveFixtures.h"
#include "FileAttributes.h"

#include "archive/FolderFiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFolderFiles : public QObject
{
    Q_OBJECT

private slots:
    void collects_data();
    void collects();
    void ignoresTheFolderObjectsOwnSorting();
};

void TestFolderFiles::collects_data()
{
    QTest::addColumn<QStringList>("files"); // a trailing '/' makes a folder, a leading '.' a hidden file
    QTest::addColumn<QStringList>("expected");
    // Case is ignored, so B.bin falls between a.bin and c.bin, and the non-ASCII name comes after
    // all three.
    QTest::newRow("name order ignoring case") << QStringList{"c.bin", "B.bin", "a.bin", "树.dff"}
                                              << QStringList{"a.bin", "B.bin", "c.bin", "树.dff"};
    QTest::newRow("no hidden files, folders or their files")
        << QStringList{".hidden", "sub/", "sub/inner.dff", "plain.txd"} << QStringList{"plain.txd"};
    QTest::newRow("only folders") << QStringList{"one/", "two/", "two/x"} << QStringList();
    QTest::newRow("empty folder") << QStringList() << QStringList();
}

void TestFolderFiles::collects()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &f : files) {
        if (f.endsWith('/'))
            QVERIFY(QDir(dir.path()).mkpath(f));
        else
            QVERIFY(Fixtures::WriteFile(dir.filePath(f), "x"));
#ifdef Q_OS_WIN
        // Hidden on Windows is an attribute, not a leading dot.
        if (f.startsWith('.'))
            QVERIFY(ChangeFileAttributes(dir.filePath(f), FILE_ATTRIBUTE_HIDDEN));
#endif
    }
    QStringList absolute;
    for (const QString &f : expected)
        absolute << QDir(dir.path()).absoluteFilePath(f);
    // The expected names are made absolute because the function returns absolute paths.
    QCOMPARE(CollectFolderFiles(QDir(dir.path())), absolute);
}

void TestFolderFiles::ignoresTheFolderObjectsOwnSorting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *f : {"b", "A", "c"})
        QVERIFY(Fixtures::WriteFile(dir.filePath(f), QByteArray(f)));
    QDir reversed(dir.path());
    // The QDir asks for reversed name order and lets hidden entries and folders through, yet the
    // result is still A, b, c.
    reversed.setSorting(QDir::Name | QDir::Reversed);
    reversed.setFilter(QDir::AllEntries | QDir::Hidden);
    QCOMPARE(CollectFolderFiles(reversed),
             (QStringList{dir.filePath("A"), dir.filePath("b"), dir.filePath("c")}));
}

QTEST_GUILESS_MAIN(TestFolderFiles)
#include "tst_folderfiles.moc"
