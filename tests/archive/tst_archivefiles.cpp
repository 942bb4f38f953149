// An archive is a file in someone's folder: the engine must write through its
// links to their targets, give a replaced file the old one's owner, mode and
// extended attributes (on Windows its attributes and access control list), keep
// hard links together, never take one file for both halves of a pair, lock out a
// second writer, live with other programs holding its files open, take any path
// the system takes, and read without writing.
// After every case the archive opens, the checker is clean and every entry
// reads back.

#include "ArchiveHolder.h"
#include "ArchiveWhole.h"
#include "ContentFixtures.h"
#include "FileAttributes.h"
#include "FileLinks.h"
#include "ReadOnlyFolder.h"
#include "SignalLog.h"
#include "TestFolder.h"

#include "archive/ArchiveChecker.h"
#include "archive/IMGClass.h"
#include "archive/io/ArchiveIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringListModel>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Fixtures;

namespace {

// Marks a relaunch of this test binary as a crash child. Its value names the operation that main
// hands to RunChild, and the archive path is the first argument.
const char kChildVariable[] = "OSTREVALE_IDENTITY_TEST_CHILD";

const std::vector<Record> kRecords = {{1, 3, "a.dff"}, {9, 2, "C.TXD"}, {4, 1, "d.ifp"}};
// The content of every imported file, so expected entries can be compared against the same bytes.
const QByteArray kNewContent = Pattern(50, 5000);

// DeleteEntries and ExportEntries take model indexes, so this builds indexes into a throwaway list
// model.
QModelIndexList Rows(int count, std::initializer_list<int> rows)
{
    // Static, so the returned indexes still point into a live model after the call returns. Each
    // call resets it to count empty rows, so every requested row must be below count; for example,
    // Rows(3, {0}) yields one index for row 0.
    static QStringListModel model;
    model.setStringList(QStringList(QVector<QString>(count).toList()));
    QModelIndexList out;
    for (int r : rows)
        out << model.index(r, 0);
    return out;
}

// Runs one changing operation on an open archive; returns the entries expected after it.
Contents RunOperation(IMGClass &img, const QString &operation, const Contents &before, const QString &source)
{
    // Begins as the contents before the operation, and each branch applies to it what the
    // operation is expected to do.
    Contents expected = before;
    if (operation == "import") {
        // The source is written before the import so that the engine reads kNewContent. The new
        // entry is expected last, under the source's file name without its folder.
        WriteFile(source, kNewContent);
        img.ImportFiles({source});
        expected.push_back(Imported(QFileInfo(source).fileName().toUtf8(), kNewContent));
    } else if (operation == "delete") {
        // Deletes row 0. The expected list drops its first entry only when it has one, so the
        // empty before that RunChild passes stays empty.
        img.DeleteEntries(Rows(int(img.directory.size()), {0}));
        if (!expected.empty())
            expected.erase(expected.begin());
    } else if (operation == "rename") {
        // A refused rename expects nothing, which the unchanged archive never matches.
        if (!img.RenameEntry(0, "renamed.dff"))
            expected.clear();
        else if (!expected.empty())
            expected[0].name = "renamed.dff";
    } else if (operation == "rebuild") {
        // A rebuild moves data but keeps every entry, so expected stays equal to before.
        img.Rebuild();
    }
    return expected;
}

#ifdef Q_OS_UNIX
// A POSIX access ACL in the kernel's xattr form: owner rw, user 1234 r, group r, mask r, other none.
QByteArray AccessAcl()
{
    // Each entry is eight little-endian bytes: a 16-bit tag, a 16-bit permission and a 32-bit id.
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        return LE16(tag) + LE16(perm) + LE32(id);
    };
    // One leading 32-bit word, then the five entries in the order the comment above lists them.
    return LE32(2) + entry(0x01, 6, 0xFFFFFFFF) + entry(0x02, 4, 1234) + entry(0x04, 4, 0xFFFFFFFF) +
           entry(0x10, 4, 0xFFFFFFFF) + entry(0x20, 0, 0xFFFFFFFF);
}

bool IsRoot()
{
    // Only with an effective uid of 0 can chown hand a file to another owner, so the owner checks
    // depend on this.
    return ::geteuid() == 0;
}
#endif

#ifdef Q_OS_WIN
// The attributes a replacement carries over; a new file has none of them but "archive".
const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Everyone may do everything, nothing inherited: what no new file gets by itself.
const QString kOwnDacl = QStringLiteral("D:P(A;;FA;;;WD)");
#endif

// Who may read and change the file: its mode and owner, or its access control list.
QString AccessOf(const QString &p)
{
#ifdef Q_OS_WIN
    // On Windows the access rights are the DACL's text, so two files compare equal only with the
    // same list.
    return DaclOf(p);
#else
    // The mask keeps the permission bits together with setuid, setgid and sticky, printed as four
    // octal digits. For example, 0640 owned by 1234:2345 gives "mode 0640, owner 1234:2345".
    const struct stat info = StatOf(p);
    return QStringLiteral("mode %1, owner %2:%3")
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(info.st_uid)
        .arg(info.st_gid);
#endif
}

// Everything a replacement must carry over of the file it replaces; on Windows
// the access control list only `withAccess`.
QString IdentityOf(const QString &p, bool withAccess)
{
#ifdef Q_OS_WIN
    // Only the attributes a replacement must carry over are compared, printed in hex. Without
    // access, the first field stays empty, so the DACL drops out of the comparison where the
    // system invents them.
    return QStringLiteral("%1, attributes %2")
        .arg(withAccess ? AccessOf(p) : QString())
        .arg(FileAttributesOf(p) & kKeptAttributes, 0, 16);
#else
    Q_UNUSED(withAccess);
    // The POSIX ACL is hexed so that the binary value compares as text.
    return QStringLiteral("%1, user.ostrevale %2, ACL %3")
        .arg(AccessOf(p), QString::fromLatin1(Attribute(p, "user.ostrevale")),
             QString::fromLatin1(Attribute(p, "system.posix_acl_access").toHex()));
#endif
}

// Gives a file access rights that a new file would not get: mode 0640 and, as
// root, another owner; on Windows an access control list of its own.
bool GiveOwnAccess(const QString &p)
{
#ifdef Q_OS_WIN
    // An explicit, uninherited DACL, which no new file gets by itself.
    return SetDacl(p, kOwnDacl);
#else
    const QByteArray f = QFile::encodeName(p);
    // Without root, only the mode changes and the chown is not attempted, which counts as success.
    return ::chmod(f.constData(), 0640) == 0 && (!IsRoot() || ::chown(f.constData(), 1234, 2345) == 0);
#endif
}

// In the child of the crash cases: one operation, ended by the fault points.
int RunChild(const QString &operation, const QString &p)
{
    // Opens for changes, as the parent's crash cases require. Exit 2 tells a failed opening apart
    // from 0, which means the operation ran to its end, and from the injected crash code.
    IMGClass img;
    if (!img.OpenArchive(p))
        return 2;
    // The expected contents are thrown away: the parent judges the child only by the files it
    // leaves.
    RunOperation(img, operation, Contents(), QString());
    return 0;
}

} // namespace

class TestArchiveFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void linksStayLinks_data();
    void linksStayLinks();

    void replacedFileKeepsIdentity_data();
    void replacedFileKeepsIdentity();
    void temporaryHasTheIdentityFromItsFirstByte_data();
    void temporaryHasTheIdentityFromItsFirstByte();

    void hardLinksStayTogether_data();
    void hardLinksStayTogether();
    void hardLinkedReplacementSurvivesEveryKill_data();
    void hardLinkedReplacementSurvivesEveryKill();

    void oneFileIsNeverBothHalves_data();
    void oneFileIsNeverBothHalves();
    void versionTwoNamedLikeADirectoryOpens();

    void secondWriterIsRefused_data();
    void secondWriterIsRefused();
    void createOverAHeldArchive_data();
    void createOverAHeldArchive();
    void rebuildKeepsTheLock_data();
    void rebuildKeepsTheLock();
    void anotherProcessHoldsTheLock_data();
    void anotherProcessHoldsTheLock();
    void fileHeldOpenByAnotherProgram_data();
    void fileHeldOpenByAnotherProgram();

    void unusualPathsWork_data();
    void unusualPathsWork();
    void namesThatDifferOnlyInCase();

    void readOnlyArchiveIsRead_data();
    void readOnlyArchiveIsRead();
    void readingDoesNotGrowAShortHeader();
    void readOnlyObjectRefusesChanges_data();
    void readOnlyObjectRefusesChanges();
    void unfinishedRebuildIsReadAsCompleted();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    TestFolder dir;
};

void TestArchiveFiles::init()
{
    QVERIFY(dir.Renew());
}

void TestArchiveFiles::linksStayLinks_data()
{
    // The rows are the versions crossed with the link layouts and the four operations.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("operation");
    for (int v : {1, 2}) {
        QStringList layouts = {"linked files", "chain of links", "linked folder"};
        // Only version 1 has a .dir, so only it has a layout where that half alone is linked. That
        // gives 3×4 + 4×4 = 28 rows.
        if (v == 1)
            layouts << "linked .dir only";
        for (const QString &layout : layouts)
            for (const char *operation : {"import", "delete", "rename", "rebuild"})
                QTest::newRow(qPrintable(QStringLiteral("version %1, %2, %3").arg(v).arg(layout, operation)))
                    << v << layout << QString(operation);
    }
}

void TestArchiveFiles::linksStayLinks()
{
    QFETCH(int, version);
    QFETCH(QString, layout);
    QFETCH(QString, operation);
    // Where this folder cannot hold symbolic links, the row is skipped rather than failed.
    if (!FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    QVERIFY(QDir(dir.path()).mkpath("real"));
    QVERIFY(QDir(dir.path()).mkpath("src"));
    const QString real = path("real/a.img");
    QVERIFY(WriteArchive(real, version, kRecords));
    // Read before any link exists, so the expectations come from the real files.
    const Contents before = Fixtures::Snapshot(real, version);

    // Each link and the target it must still name afterwards.
    QMap<QString, QString> links;
    QString p;
    // The folder itself is the link: top names real, so both halves are reached through it and no
    // file is a link.
    if (layout == "linked folder") {
        links.insert(path("top"), path("real"));
        p = path("top/a.img");
    } else {
        QVERIFY(QDir(dir.path()).mkpath("top"));
        p = path("top/a.img");
        if (layout == "linked files") {
            links.insert(p, real);
        } else if (layout == "chain of links") {
            // Two links in a row: top/a.img names top/mid.img, which names the real file.
            links.insert(p, path("top/mid.img"));
            links.insert(path("top/mid.img"), real);
        } else { // the data file lies in top, only its directory elsewhere
            // The data file itself moves into top, so in this layout only the .dir link reaches
            // into real.
            QVERIFY(QFile::rename(real, p));
        }
        // In version 1 the .dir is also a link to the real .dir. In the ".dir only" layout it is
        // the only link.
        if (version == 1)
            links.insert(DirPathFor(p), DirPathFor(real));
    }
    // MakeSymbolicLink takes the target first and the link's name second.
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QVERIFY(FileLinks::MakeSymbolicLink(it.value(), it.key()));
    // In the ".dir only" layout the data file lies at p itself, so p is also the file that must
    // have changed.
    const QString target = layout == "linked .dir only" ? p : real;

    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p));
    // The import source lies in its own folder, src, so the Leftovers checks on real and top see
    // only what the engine left behind.
    const Contents expected = RunOperation(img, operation, before, path("src/new.dff"));
    QCOMPARE(log.errors(), QStringList());
    img.CloseArchive();

    // Every link must still be a link to the same target. A replacement renamed over the link's
    // own name would leave a regular file there instead.
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        QVERIFY2(QFileInfo(it.key()).isSymLink(), qPrintable(it.key() + " is no link any more"));
        QCOMPARE(QFileInfo(it.key()).symLinkTarget(), it.value());
    }
    // The target changed, and no temporary stayed anywhere.
    QCOMPARE(ArchiveIsWhole(target, version, expected), QString());
    // Checked through p as well as at the target, so reading through the links also sees the
    // change.
    QCOMPARE(ArchiveIsWhole(p, version, expected), QString());
    QCOMPARE(Leftovers(path("real")), QStringList());
    QCOMPARE(Leftovers(path("top")), QStringList());
}

void TestArchiveFiles::replacedFileKeepsIdentity_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("operation");
    // A version 1 delete rewrites only the .dir, and a rebuild rewrites every file of the archive.
    QTest::addColumn<QStringList>("replaced"); // the files put in place by a rename
    QTest::newRow("version 1, rebuild") << 1 << "rebuild" << QStringList{"a.img", "a.dir"};
    QTest::newRow("version 1, directory write") << 1 << "delete" << QStringList{"a.dir"};
    QTest::newRow("version 2, rebuild") << 2 << "rebuild" << QStringList{"a.img"};
}

void TestArchiveFiles::replacedFileKeepsIdentity()
{
    QFETCH(int, version);
    QFETCH(QString, operation);
    QFETCH(QStringList, replaced);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    bool aclSupported = true;
    bool allAttributesKept = true;
    for (const QString &name : replaced) {
#ifdef Q_OS_WIN
        // Wine keeps only hidden and system, and says "archive" of every file.
        allAttributesKept = ChangeFileAttributes(path(name),
                                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
                                                 FILE_ATTRIBUTE_ARCHIVE) &&
                            allAttributesKept;
        // At least the hidden attribute must take hold, even where the system keeps only some
        // attributes.
        QVERIFY(FileAttributesOf(path(name)) & FILE_ATTRIBUTE_HIDDEN);
        // An explicit DACL of its own, which a file created fresh would not get.
        QVERIFY(SetDacl(path(name), kOwnDacl));
        // Where new files do not take their own DACL, identities are compared without DACLs.
        aclSupported = aclSupported && NewFilesTakeTheirDacl(dir.path());
#else
        const QByteArray f = QFile::encodeName(path(name));
        // A mode that a freshly created file would not get by itself, so a replacement that lost
        // it would show.
        QCOMPARE(::chmod(f.constData(), 0600), 0);
        if (IsRoot())
            QCOMPARE(::chown(f.constData(), 1234, 2345), 0);
        // Without user extended attributes the identity cannot be checked at all, so the row is
        // skipped.
        if (!SetAttribute(path(name), "user.ostrevale", "kept"))
            QSKIP("this file system keeps no extended attributes");
        // Where this file system has no POSIX ACLs the write fails, and the ACLs are then left out
        // of the comparison.
        aclSupported = aclSupported && SetAttribute(path(name), "system.posix_acl_access", AccessAcl());
#endif
    }
    // Mode, owner (as root 1234:2345), user attribute "kept" and ACL; or attributes and ACL.
    std::map<QString, QString> old;
    // Recorded before the operation, as the reference each replaced file must match afterwards.
    for (const QString &name : replaced)
        old[name] = IdentityOf(path(name), aclSupported);

    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p));
    // The identity of the file itself, not its name. It shows below that a new file took the name;
    // otherwise matching attributes would prove nothing.
    const QString oldId = FileLinks::FileId(path(replaced.first()));
    const Contents expected = RunOperation(img, operation, before, QString());
    QCOMPARE(log.errors(), QStringList());
    img.CloseArchive();
    QVERIFY2(FileLinks::FileId(path(replaced.first())) != oldId, "the file was not replaced at all");

    // Each replaced file must now carry exactly the rights and attributes its predecessor had.
    for (const QString &name : replaced)
        QCOMPARE(IdentityOf(path(name), aclSupported), old[name]);
    QCOMPARE(ArchiveIsWhole(p, version, expected), QString());
#ifdef Q_OS_UNIX
    if (!IsRoot())
        qInfo("not root: the owner and group were not checked");
#endif
    if (!aclSupported)
        qInfo("this file system keeps no ACLs (Wine makes them up): the ACL was not compared");
    if (!allAttributesKept)
        qInfo("this file system keeps only some attributes (Wine: hidden and system): only those were compared");
}

void TestArchiveFiles::temporaryHasTheIdentityFromItsFirstByte_data()
{
    AddVersionRows();
}

void TestArchiveFiles::temporaryHasTheIdentityFromItsFirstByte()
{
#ifndef OSTREVALE_FAULT_INJECTION
    QSKIP("needs a build with OSTREVALE_FAULT_INJECTION");
#else
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    // Gives the archive rights that a new file would not get, so the temporary can only have them
    // if the engine copied them.
    QVERIFY(GiveOwnAccess(p));
    const QString access = AccessOf(p);
#ifdef Q_OS_WIN
    if (!NewFilesTakeTheirDacl(dir.path()))
        QSKIP("this system gives a new file no access control list of its own (Wine makes them up "
              "from the Unix mode)");
    // A fresh file serves as a baseline: if its rights already equalled the archive's, the
    // comparison below would show nothing.
    QVERIFY(WriteFile(path("fresh"), QByteArray()));
    QVERIFY2(access != AccessOf(path("fresh")), "a new file gets these rights anyway: nothing would be shown");
#endif

    // Stopped right after the first byte went into the new data file.
    QProcess child;
    // The child is this same binary. The variable makes main run a rebuild in RunChild, and the
    // fault point ends it right after step 1.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "rebuild");
    env.insert("OSTREVALE_CRASH_AFTER_STEP", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {p});
    QVERIFY(child.waitForFinished(60000));
    // The crash exit code shows that the child stopped at the fault point, rather than finishing
    // or failing to open.
    QCOMPARE(child.exitCode(), FaultInjection::kCrashExitCode);

    // The half-written temporary must already carry the archive's rights, so there is no moment in
    // which it has default access.
    QVERIFY(QFileInfo::exists(p + ".rebuilding"));
    QCOMPARE(AccessOf(p + ".rebuilding"), access);
    // The archive itself still holds every old entry, because the crash came before any rename.
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
#endif
}

void TestArchiveFiles::hardLinksStayTogether_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("operation");
    // The rows are both versions crossed with all four operations, eight in all.
    for (int v : {1, 2})
        for (const char *operation : {"import", "delete", "rename", "rebuild"})
            QTest::newRow(qPrintable(QStringLiteral("version %1, %2").arg(v).arg(operation)))
                << v << QString(operation);
}

void TestArchiveFiles::hardLinksStayTogether()
{
    QFETCH(int, version);
    QFETCH(QString, operation);
    const QString p = path("a.img");
    const QString other = path("other.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    QStringList names = {"a.img"};
    // The first argument is the existing file and the second the new name, so other.img shares
    // a.img's file.
    QVERIFY(FileLinks::MakeHardLink(p, other));
    if (version == 1) {
        names << "a.dir";
        QVERIFY(FileLinks::MakeHardLink(DirPathFor(p), DirPathFor(other)));
    }
    std::map<QString, QString> ids;
    // The identity of each file before the operation, to prove later that the same file was
    // written.
    for (const QString &name : names)
        ids[name] = FileLinks::FileId(path(name));

    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p));
    const Contents expected = RunOperation(img, operation, before, path("new.dff"));
    QCOMPARE(log.errors(), QStringList());
    img.CloseArchive();

    for (const QString &name : names) {
        // The same identity means the engine wrote into the shared file. Renaming a new file over
        // one name would split the pair, and the link count would fall to 1.
        QCOMPARE(FileLinks::FileId(path(name)), ids[name]);
        QCOMPARE(FileLinks::LinkCount(path(name)), 2);
    }
    // Checked over the whole folder, where both names and any temporary lie.
    QCOMPARE(Leftovers(dir.path()), QStringList());
    QCOMPARE(ArchiveIsWhole(p, version, expected), QString());
    // Read through the other name, the archive must show the same change.
    QCOMPARE(ArchiveIsWhole(other, version, expected), QString());
}

void TestArchiveFiles::hardLinkedReplacementSurvivesEveryKill_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("operation");
    QTest::newRow("version 1, rebuild") << 1 << "rebuild";
    QTest::newRow("version 1, directory write") << 1 << "delete";
    QTest::newRow("version 2, rebuild") << 2 << "rebuild";
}

// The journal of a hard-linked file: killed after any step, a reading opening reads
// the archive as it will be and writes nothing; an opening for changes completes it.
void TestArchiveFiles::hardLinkedReplacementSurvivesEveryKill()
{
#ifndef OSTREVALE_FAULT_INJECTION
    QSKIP("needs a build with OSTREVALE_FAULT_INJECTION");
#else
    QFETCH(int, version);
    QFETCH(QString, operation);
    const QString p = path("h/a.img");
    const QString other = path("h/other.img");
    bool finished = false;
    int k = 1;
    // Each round crashes the child after step k. The loop ends at the first round in which the
    // child finishes with 0, or after 99 rounds.
    for (; !finished && k < 100; ++k) {
        // A fresh folder for each round, so nothing from the last crash is carried over.
        QDir(path("h")).removeRecursively();
        QVERIFY(QDir(dir.path()).mkpath("h"));
        QVERIFY(WriteArchive(p, version, kRecords));
        QVERIFY(FileLinks::MakeHardLink(p, other));
        if (version == 1)
            QVERIFY(FileLinks::MakeHardLink(DirPathFor(p), DirPathFor(other)));
        const Contents old = Fixtures::Snapshot(p, version);
        // A delete of row 0 drops the first entry, and a rebuild keeps all of them.
        const Contents changed = operation == "delete" ? Contents(old.begin() + 1, old.end()) : old;
        // The identity shared by both names, which must survive every crash and recovery.
        const QString id = FileLinks::FileId(p);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, operation);
        env.insert("OSTREVALE_CRASH_AFTER_STEP", QString::number(k));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {p});
        QVERIFY(child.waitForFinished(60000));
        const int code = child.exitCode();
        // Any other code, such as 2 when the child's opening failed, fails the round.
        QVERIFY2(code == 0 || code == FaultInjection::kCrashExitCode, qPrintable(QString::number(code)));
        finished = code == 0;
        const QString where = QStringLiteral("after step %1: ").arg(k);

        // The bytes of every file before reading, to prove that the read-only opening wrote
        // nothing.
        const QMap<QString, QByteArray> files = FilesIn(path("h"));
        bool newVersion = false;
        {
            // Scoped so that the reader is closed before the files are compared again.
            IMGClass reader;
            QVERIFY2(reader.OpenArchive(p, IMGClass::OpenReadOnly),
                     qPrintable(where + "does not open to read"));
            QVERIFY2(ArchiveChecker(reader).Check().empty(),
                     qPrintable(where + "the checker finds problems"));
            // A delete shows in the entry count. A rebuild shows when entry 1 no longer has
            // kRecords[1]'s offset, 9. When the count differs, the short circuit skips the index,
            // so a shorter list is never indexed.
            newVersion = reader.directory.size() != old.size() ||
                         reader.directory[1].entry.offset != kRecords[1].offset;
            const QString readBack = EntriesReadBack(reader, newVersion ? changed : old);
            QVERIFY2(readBack.isEmpty(), qPrintable(where + readBack));
        }
        QVERIFY2(FilesIn(path("h")) == files, qPrintable(where + "reading changed a file"));

        {
            // Opening for changes must finish whatever the crash interrupted, and then read the
            // same entries the reader saw.
            IMGClass writer;
            QVERIFY2(writer.OpenArchive(p), qPrintable(where + "does not open for changes"));
            QVERIFY(ArchiveChecker(writer).Check().empty());
            const QString readBack = EntriesReadBack(writer, newVersion ? changed : old);
            QVERIFY2(readBack.isEmpty(), qPrintable(where + "completed: " + readBack));
        }
        // No .copying journal may outlive the opening for changes, beside either half.
        QVERIFY2(!QFileInfo::exists(p + ".copying") && !QFileInfo::exists(DirPathFor(p) + ".copying"),
                 qPrintable(where + "a journal outlived the opening"));
        // Both names still share the original file, so recovery also wrote in place.
        QCOMPARE(FileLinks::FileId(p), id);
        QCOMPARE(FileLinks::FileId(other), id);
        QCOMPARE(Fixtures::Snapshot(other, version).size(), (newVersion ? changed : old).size());
        // Once the child ran to its end, the archive must show the new state.
        QVERIFY(!finished || newVersion);
    }
    QVERIFY(finished);
    // k is incremented once more after the finishing round. If the child finishes at step 5, the
    // loop exits with k at 6, and steps 1 to 4 were crash points: 6 − 2 = 4.
    qInfo("%d kill points", k - 2);
#endif
}

void TestArchiveFiles::oneFileIsNeverBothHalves_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("given");
    // Filled only for the pair layouts, where a real .img sits beside the given .dir.
    QTest::addColumn<QString>("paired"); // the .img the message points to, if any
    QTest::newRow("the .dir of a pair") << "pair"
                                        << "x.dir"
                                        << "x.img";
    QTest::newRow("the .DIR of an upper-case pair") << "upper pair"
                                                    << "X.DIR"
                                                    << "X.IMG";
    QTest::newRow("a lone .dir") << "lone dir"
                                 << "x.dir"
                                 << "";
    QTest::newRow("a .dir that is not there") << "nothing"
                                              << "x.dir"
                                              << "";
    QTest::newRow("a two-letter name") << "two letters"
                                       << "ab"
                                       << "";
    QTest::newRow("a .dir linked to the .img") << "linked"
                                               << "a.img"
                                               << "";
    QTest::newRow("a .dir that is a hard link of the .img") << "hard link"
                                                            << "a.img"
                                                            << "";
}

void TestArchiveFiles::oneFileIsNeverBothHalves()
{
    QFETCH(QString, layout);
    QFETCH(QString, given);
    QFETCH(QString, paired);
    // With a pair, the message points to the .img. Otherwise the given file would have to be both
    // halves, and it is refused for that.
    const QString message = paired.isEmpty() ? QStringLiteral(" 不能同时作为数据文件和目录文件")
                                             : " 是目录文件，请打开 " + path(paired);
    if (layout == "pair")
        QVERIFY(WriteVer1(path("x.img"), kRecords));
    if (layout == "upper pair") {
        QVERIFY(WriteVer1(path("X.IMG"), kRecords));
        // WriteVer1 names the directory X.dir. The rename gives the pair upper-case extensions on
        // both halves.
        QVERIFY(QFile::rename(path("X.dir"), path("X.DIR")));
    }
    if (layout == "lone dir")
        QVERIFY(WriteFile(path("x.dir"), DirectoryBytes(kRecords)));
    if (layout == "two letters")
        QVERIFY(WriteFile(path("ab"), Pattern(1, 4096)));
    if (layout == "linked" && !FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    // Both names reach one file, so the data and directory halves would be the same bytes.
    if (layout == "linked" || layout == "hard link") {
        QVERIFY(WriteFile(path("a.img"), Pattern(1, 4096)));
        if (layout == "linked")
            QVERIFY(FileLinks::MakeSymbolicLink(path("a.img"), path("a.dir")));
        else
            QVERIFY(FileLinks::MakeHardLink(path("a.img"), path("a.dir")));
    }
    const QString p = path(given);
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    IMGClass img;
    SignalLog log(img);
    // Every layout is refused for changes with the message for its case, and the object stays
    // without an archive.
    QVERIFY(!img.OpenArchive(p));
    QCOMPARE(log.errors(), QStringList{"IMG文件 " + p + message});
    QCOMPARE(img.version, 0);
    // Reading is refused too, because the same file still cannot be both halves.
    QVERIFY(!img.OpenArchive(p, IMGClass::OpenReadOnly));
    log.clear();
    // Creating is refused with the "both halves" message in every layout, the pair layouts
    // included.
    QVERIFY(!img.CreateArchive(p, 1));
    QCOMPARE(log.errors(), QStringList{"IMG文件 " + p + " 不能同时作为数据文件和目录文件"});
    // Nothing in the folder was written by any of the three refusals.
    QVERIFY(FilesIn(dir.path()) == files);
    if (layout == "pair")
        QCOMPARE(ArchiveIsWhole(path("x.img"), 1, Fixtures::Snapshot(path("x.img"), 1)), QString());
}

void TestArchiveFiles::versionTwoNamedLikeADirectoryOpens()
{
    // A version 2 archive has no .dir: any name will do.
    for (const QString name : {"x.dir", "ab"}) {
        // A version 2 archive is a single file, so even a .dir name or a name without an extension
        // opens.
        QVERIFY(WriteVer2(path(name), kRecords));
        QCOMPARE(ArchiveIsWhole(path(name), 2, Fixtures::Snapshot(path(name), 2)), QString());
    }
}

void TestArchiveFiles::secondWriterIsRefused_data()
{
    AddVersionRows();
}

void TestArchiveFiles::secondWriterIsRefused()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    IMGClass first;
    // The first object holds the writer lock for as long as the archive is open.
    QVERIFY(first.OpenArchive(p));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    IMGClass second;
    SignalLog log(second);
    QVERIFY(!second.OpenArchive(p));
    // The message comes as three pieces with the path in the middle, so the path is checked on its
    // own.
    QCOMPARE(log.errorPieces, (QStringList{"IMG文件 ", p, " 正被另一个程序使用"}));
    QCOMPARE(second.version, 0);
    // After a refusal the object keeps neither file open.
    QVERIFY(!second.imgFile.isOpen() && !second.dirFile.isOpen());
    // Through a link too: the lock is the file's, not the name's. Where the
    // system makes no symbolic links, the other name is a hard link.
    const auto link =
        FileLinks::SymbolicLinksWork(dir.path()) ? FileLinks::MakeSymbolicLink : FileLinks::MakeHardLink;
    QVERIFY(link(p, path("link.img")));
    if (version == 1)
        QVERIFY(link(DirPathFor(p), path("link.dir")));
    // The lock belongs to the file, so a second name for it is refused as well.
    QVERIFY(!second.OpenArchive(path("link.img")));
    // Reading is neither locked out nor locks.
    IMGClass reader;
    // A read-only opening neither waits for the lock nor takes it, and it reads every entry.
    QVERIFY(reader.OpenArchive(p, IMGClass::OpenReadOnly));
    QCOMPARE(EntriesReadBack(reader, before), QString());

    first.CloseArchive();
    // Closing the first object frees the lock, so the object that was refused now opens.
    QVERIFY(second.OpenArchive(p));
    second.CloseArchive();
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
}

void TestArchiveFiles::createOverAHeldArchive_data()
{
    AddVersionRows();
}

void TestArchiveFiles::createOverAHeldArchive()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    IMGClass holder;
    SignalLog holderLog(holder);
    QVERIFY(holder.OpenArchive(p));

    IMGClass other;
    SignalLog log(other);
    // Creating over an archive that another object holds is refused like opening it, and it leaves
    // the entry count unchanged.
    QVERIFY(!other.CreateArchive(p, version));
    QCOMPARE(log.errors(), QStringList{"IMG文件 " + p + " 正被另一个程序使用"});
    QCOMPARE(Fixtures::Snapshot(p, version).size(), before.size());

    // New over the archive this object shows itself, as the window does it.
    QVERIFY(holder.CreateArchive(p, version));
    holder.CloseArchive();
    QVERIFY(holder.OpenArchive(p));
    // Reopening finds no entries: the new, empty archive replaced the old one.
    QCOMPARE(holder.directory.size(), size_t(0));
    QCOMPARE(holderLog.errors(), QStringList());
    holder.CloseArchive();
    QCOMPARE(ArchiveIsWhole(p, version, Contents()), QString());
}

void TestArchiveFiles::rebuildKeepsTheLock_data()
{
    AddVersionRows();
}

void TestArchiveFiles::rebuildKeepsTheLock()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    const QString oldId = FileLinks::FileId(p);
    // A rebuild puts a new file in the old one's place.
    img.Rebuild();
    QVERIFY(FileLinks::FileId(p) != oldId); // a new file took the old one's place

    IMGClass other;
    // The lock went over to the new file, so another object is still refused.
    QVERIFY(!other.OpenArchive(p));
    img.CloseArchive();
    QVERIFY(other.OpenArchive(p));
    other.CloseArchive();
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
}

void TestArchiveFiles::anotherProcessHoldsTheLock_data()
{
    AddVersionRows();
}

void TestArchiveFiles::anotherProcessHoldsTheLock()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    ArchiveHolder holder;
    // The lock is taken in another process, not in this one.
    QVERIFY(holder.Start(p));

    IMGClass img;
    SignalLog log(img);
    QVERIFY(!img.OpenArchive(p));
    QCOMPARE(log.errors(), QStringList{"IMG文件 " + p + " 正被另一个程序使用"});
    // Readers are never locked out: the lock covers no byte they read.
    IMGClass reader;
    // Readers get in while the holder lives: the lock covers no byte they read.
    QVERIFY(reader.OpenArchive(p, IMGClass::OpenReadOnly));
    QCOMPARE(EntriesReadBack(reader, before), QString());
    QVERIFY(ArchiveChecker(reader).Check().empty());

    // A killed holder leaves no lock behind: the system drops it with the process.
    holder.Kill();
    // The object whose opening was refused can open again later.
    QVERIFY(img.OpenArchive(p));
    img.CloseArchive();
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
}

void TestArchiveFiles::fileHeldOpenByAnotherProgram_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("operation"); // "open": the holder came first
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("how"); // Hold
    QTest::addColumn<bool>("replacesHeldFile");
    // Hold values are stored as ints in the test data and cast back to Hold in the test.
    const int readWrite = int(Hold::SharingReadWrite), nothing = int(Hold::SharingNothing);
    QTest::newRow("version 1, rebuild, data file held") << 1 << "rebuild" << "a.img" << readWrite << true;
    QTest::newRow("version 1, rebuild, directory held") << 1 << "rebuild" << "a.dir" << readWrite << true;
    QTest::newRow("version 2, rebuild") << 2 << "rebuild" << "a.img" << readWrite << true;
    // A version 1 import rewrites the .dir by replacing it, so holding the .dir stands in its way.
    QTest::newRow("version 1, import, directory held") << 1 << "import" << "a.dir" << readWrite << true;
    // Written in place: a holder that lets others write stands in no one's way.
    QTest::newRow("version 1, import, data file held") << 1 << "import" << "a.img" << readWrite << false;
    QTest::newRow("version 2, import") << 2 << "import" << "a.img" << readWrite << false;
    // No one else may open it: the opening for changes already fails.
    QTest::newRow("version 1, held with no sharing before the opening") << 1 << "open" << "a.img" << nothing << true;
    QTest::newRow("version 2, held with no sharing before the opening") << 2 << "open" << "a.img" << nothing << true;
}

// A game or another tool has a file of the archive open. On Windows no file that
// is open without delete sharing can be replaced: the operation fails saying that
// the file is in use, the archive stays whole, and once the other program ends,
// the next opening leaves nothing behind and the operation goes through. POSIX
// has no share modes: a rename replaces the name, the other program keeps its old file.
void TestArchiveFiles::fileHeldOpenByAnotherProgram()
{
    QFETCH(int, version);
    QFETCH(QString, operation);
    QFETCH(QString, held);
    QFETCH(int, how);
    QFETCH(bool, replacesHeldFile);
#ifdef Q_OS_WIN
    // On Windows a refusal happens exactly when the row replaces the held file. POSIX never
    // refuses, because renaming over a name works while another program keeps the file open.
    const bool refused = replacesHeldFile;
#else
    Q_UNUSED(replacesHeldFile);
    const bool refused = false;
#endif
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    ArchiveHolder holder;
    IMGClass img;
    SignalLog log(img);
    Contents expected = before;
    if (operation == "open") {
        // The holder comes first, so the opening itself meets the held file.
        QVERIFY(holder.Start(path(held), Hold(how)));
        QCOMPARE(img.OpenArchive(p), !refused);
    } else {
        QVERIFY(img.OpenArchive(p));
        // The holder starts after the opening succeeded, so the operation meets the held file.
        QVERIFY(holder.Start(path(held), Hold(how)));
        expected = RunOperation(img, operation, before, path("new.dff"));
    }
    // The message names the held file, which in version 1 may be a.dir rather than p.
    const QString inUse = "IMG文件 " + path(held) + " 正被另一个程序使用";
    QCOMPARE(log.errors(), refused ? QStringList{inUse} : QStringList());
    img.CloseArchive();
    // A refused operation leaves the entries as they were before.
    const Contents now = refused ? before : expected;
    // A file held without sharing cannot be opened even for reading, so the reader is skipped
    // then.
    if (Hold(how) != Hold::SharingNothing) {
        // Read as it will be, while the other program still holds it.
        IMGClass reader;
        QVERIFY(reader.OpenArchive(p, IMGClass::OpenReadOnly));
        QCOMPARE(EntriesReadBack(reader, now), QString());
        QVERIFY(ArchiveChecker(reader).Check().empty());
    }

    // Once the holder is gone, an opening for changes must clear whatever a refused replacement
    // left.
    holder.Kill();
    {
        // Scoped so that the writer closes and releases the lock before the checks and the
        // reopening below.
        IMGClass writer;
        QVERIFY(writer.OpenArchive(p));
    }
    QCOMPARE(Leftovers(dir.path()), QStringList());
    QCOMPARE(ArchiveIsWhole(p, version, now), QString());
    log.clear();
    // With nothing held any more, a rebuild through the same object must now go through without
    // errors.
    QVERIFY(img.OpenArchive(p));
    img.Rebuild();
    img.CloseArchive();
    QCOMPARE(log.errors(), QStringList());
    QCOMPARE(Leftovers(dir.path()), QStringList());
    QCOMPARE(ArchiveIsWhole(p, version, now), QString());
}

void TestArchiveFiles::unusualPathsWork_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("folder"); // below the test's folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimumLength");
    QStringList nested;
    // Each folder name is 40 characters ("…forty letters " plus two digits). Seven of them joined
    // by six slashes make 286 characters, so p is well over 261.
    for (int i = 0; i < 7; ++i)
        nested << QStringLiteral("a folder with a name of forty letters %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int v : {1, 2}) {
        const QString version = QStringLiteral("version %1, ").arg(v);
        QTest::newRow(qPrintable(version + "a path longer than 260 characters"))
            << v << nested.join('/') << "a.img" << 261;
        // Folder and file names in non-Latin scripts.
        QTest::newRow(qPrintable(version + "names outside the ANSI code page"))
            << v << QStringLiteral("模组") << QStringLiteral("Ελληνικά.img") << 0;
    }
}

// Whatever path the system takes, the engine takes: created, added to, rebuilt, reopened.
void TestArchiveFiles::unusualPathsWork()
{
    QFETCH(int, version);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(int, minimumLength);
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString p = path(folder + "/" + name);
    // Confirms that the row really builds a path as long as it claims.
    QVERIFY(p.size() >= minimumLength);
    const QString source = path(folder + "/new.dff");
    QVERIFY(WriteFile(source, kNewContent));

    IMGClass img;
    SignalLog log(img);
    // Created first and then opened, so that creation and changes both run on the unusual path.
    QVERIFY(img.CreateArchive(p, version));
    QVERIFY(img.OpenArchive(p));
    img.ImportFiles({source});
    QVERIFY(img.RenameEntry(0, "renamed.dff"));
    img.Rebuild();
    QCOMPARE(log.errors(), QStringList());
    img.CloseArchive();
    QVERIFY(QFileInfo(p).isFile());
    // Only version 1 writes a .dir beside the data file.
    QCOMPARE(QFileInfo(DirPathFor(p)).isFile(), version == 1);
    QCOMPARE(Leftovers(path(folder)), QStringList());
    QCOMPARE(ArchiveIsWhole(p, version, {Imported("renamed.dff", kNewContent)}), QString());
}

// The game's own archive: GTA3.IMG beside gta3.dir. Where the system compares
// file names without case (Windows) they are one version 1 archive, and a
// rebuild keeps both names as they are spelled; where names differ by case
// (Linux) GTA3.IMG has no directory.
void TestArchiveFiles::namesThatDifferOnlyInCase()
{
    QVERIFY(WriteVer1(path("x.img"), kRecords));
    const Contents before = Fixtures::Snapshot(path("x.img"), 1);
    // Renamed so that the two halves differ in case in both stem and extension.
    QVERIFY(QFile::rename(path("x.img"), path("GTA3.IMG")));
    QVERIFY(QFile::rename(path("x.dir"), path("gta3.dir")));
    const QString p = path("GTA3.IMG");
    const QStringList names = {"gta3.dir", "GTA3.IMG"};
    // A case-insensitive sort lists gta3.dir before GTA3.IMG. The same check is repeated below to
    // show that no name's spelling changed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), names);

    IMGClass img;
    SignalLog log(img);
#ifdef Q_OS_WIN
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.version, 1);
    QCOMPARE(EntriesReadBack(img, before), QString());
    // The .dir's identity before the rebuild, to prove that a new file replaced it.
    const QString oldId = FileLinks::FileId(path("gta3.dir"));
    img.Rebuild();
    img.CloseArchive();
    QCOMPARE(log.errors(), QStringList());
    QVERIFY2(FileLinks::FileId(path("gta3.dir")) != oldId, "the directory was not replaced");
    // After the rebuild, both names are still spelled as they were.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), names);
    QCOMPARE(ArchiveIsWhole(p, 1, before), QString());
    // Checked again after ArchiveIsWhole's own reading and opening.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), names);
#else
    const QMap<QString, QByteArray> files = FilesIn(dir.path());
    // With case-sensitive names, GTA3.IMG has no .dir beside it. The read-only opening fails for
    // that reason and writes nothing.
    QVERIFY(!img.OpenArchive(p, IMGClass::OpenReadOnly));
    QCOMPARE(int(img.LastOpenFailure()), int(IMGClass::OpenFailure::NoDirectory));
    QVERIFY(FilesIn(dir.path()) == files);
    Q_UNUSED(before);
#endif
}

void TestArchiveFiles::readOnlyArchiveIsRead_data()
{
    AddVersionRows();
}

// Read-only media: a read-only mount on Linux, the read-only attribute on Windows.
void TestArchiveFiles::readOnlyArchiveIsRead()
{
    QFETCH(int, version);
    QVERIFY(QDir(dir.path()).mkpath("disk"));
    QVERIFY(WriteArchive(path("disk/a.img"), version, kRecords));
    const Contents before = Fixtures::Snapshot(path("disk/a.img"), version);
    // Presents disk read-only at ro. Where this cannot be done, made is false and the row is
    // skipped.
    const ReadOnlyFolder readOnly(path("disk"), path("ro"));
    if (!readOnly.made)
        QSKIP(ReadOnlyFolder::kCannotMake);
    const QString p = readOnly.path() + "/a.img";
    // The real files under disk, compared at the end to show that nothing was written.
    const QMap<QString, QByteArray> files = FilesIn(path("disk"));

    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p, IMGClass::OpenReadOnly));
    QCOMPARE(img.version, version);
    QVERIFY(ArchiveChecker(img).Check().empty());
    QCOMPARE(EntriesReadBack(img, before), QString());
    QVERIFY(QDir(dir.path()).mkpath("out"));
    // Exports rows 0 and 1 out of the read-only archive. a.dff must hold the first entry's bytes.
    img.ExportEntries(path("out"), Rows(int(img.directory.size()), {0, 1}));
    QCOMPARE(ReadFile(path("out/a.dff")), before[0].content);
    QCOMPARE(log.errors(), QStringList());
    img.CloseArchive();

    // A change fails at the opening, as for any file it may not write.
    QVERIFY(!img.OpenArchive(p));
    QCOMPARE(log.errors(), QStringList{"打开 " + p + " 失败"});
    QVERIFY(FilesIn(path("disk")) == files);
}

void TestArchiveFiles::readingDoesNotGrowAShortHeader()
{
    const QString p = path("new.img");
    IMGClass img;
    // Creating a version 2 archive leaves only its short header, eight bytes.
    QVERIFY(img.CreateArchive(p, 2));
    QCOMPARE(QFileInfo(p).size(), qint64(8));
    // A read-only opening reports its free slots without growing the file.
    QVERIFY(img.OpenArchive(p, IMGClass::OpenReadOnly));
    QCOMPARE(img.freeDirectorySlots, 63);
    img.CloseArchive();
    QCOMPARE(QFileInfo(p).size(), qint64(8));
    // Opening for changes gives it its first sector, through ArchiveIO's checked resize.
    QVERIFY(img.OpenArchive(p));
    // The opening for changes grows the file to 2048 bytes.
    QCOMPARE(QFileInfo(p).size(), qint64(2048));
}

void TestArchiveFiles::readOnlyObjectRefusesChanges_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("operation");
    // The rows are both versions crossed with the four operations plus create, ten in all.
    for (int v : {1, 2})
        for (const char *operation : {"import", "delete", "rename", "rebuild", "create"})
            QTest::newRow(qPrintable(QStringLiteral("version %1, %2").arg(v).arg(operation)))
                << v << QString(operation);
}

void TestArchiveFiles::readOnlyObjectRefusesChanges()
{
    QFETCH(int, version);
    QFETCH(QString, operation);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    QVERIFY(WriteFile(path("src.dff"), kNewContent));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    IMGClass img;
    QVERIFY(img.OpenArchive(p, IMGClass::OpenReadOnly));
    // Attached after the opening, so it records only the refusals.
    SignalLog log(img);
    // Creating over its own path is refused on an object opened for reading.
    if (operation == "create")
        QVERIFY(!img.CreateArchive(p, version));
    else
        RunOperation(img, operation, before, path("src.dff"));
    // Each operation is refused with the same single message, whatever it is.
    QCOMPARE(log.errors(), QStringList{"IMG文件 " + p + " 以只读方式打开，不能修改"});
    // The entries in memory are also unchanged after the refusal.
    QCOMPARE(EntriesReadBack(img, before), QString());
    img.CloseArchive();
    QVERIFY(FilesIn(dir.path()) == files);
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
}

void TestArchiveFiles::unfinishedRebuildIsReadAsCompleted()
{
    // A version 1 rebuild stopped between its renames: the new data file is in
    // place, its directory waits beside the old one.
    const QString p = path("a.img");
    QVERIFY(WriteVer1(p, kRecords));
    const Contents before = Fixtures::Snapshot(p, 1);
    // A second archive supplies the new directory. Entry 1 moves from offset 9 to 4, and entry 2
    // moves from 4 to 6.
    QVERIFY(WriteVer1(path("new.img"), {{1, 3, "a.dff"}, {4, 2, "C.TXD"}, {6, 1, "d.ifp"}}));
    // The entries of the new layout hold the old bytes.
    QByteArray data;
    // Places each old entry's bytes at its new offset (1, 4 and 6), so a.img's data matches the
    // new directory while a.dir still holds the old one.
    for (size_t i = 0; i < before.size(); ++i)
        PutData(data, std::vector<quint32>{1, 4, 6}[i], before[i].content);
    QVERIFY(WriteFile(p, data));
    // The new directory waits under the name the rebuild gives it before its final rename.
    QVERIFY(QFile::rename(path("new.dir"), path("a.dir.rebuilding")));
    QFile::remove(path("new.img"));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    IMGClass reader;
    QVERIFY(reader.OpenArchive(p, IMGClass::OpenReadOnly));
    // The reader must notice the waiting directory and read through it instead of the stale a.dir.
    QVERIFY(reader.ReadsUnfinishedReplacement());
    // Offset 4 comes from the waiting directory; the old a.dir would give 9.
    QCOMPARE(reader.directory[1].entry.offset, 4u);
    QVERIFY(ArchiveChecker(reader).Check().empty());
    QCOMPARE(EntriesReadBack(reader, before), QString());
    reader.CloseArchive();
    // Reading finished nothing: the waiting directory is still there, and every file is unchanged.
    QVERIFY(FilesIn(dir.path()) == files);

    IMGClass writer;
    QVERIFY(writer.OpenArchive(p));
    // The writer finished the rebuild while opening, so it no longer reads an unfinished one.
    QVERIFY(!writer.ReadsUnfinishedReplacement());
    writer.CloseArchive();
    QVERIFY(!QFileInfo::exists(path("a.dir.rebuilding")));
    // a.dir itself now holds the new offset, 4, for entry 1.
    QCOMPARE(ReadRecords(p, 1)[1].offset, 4u);
    QCOMPARE(ArchiveIsWhole(p, 1, before), QString());
}

int main(int argc, char *argv[])
{
    // A process started as an archive holder holds the archive and leaves with its own exit code
    // before any test runs.
    int holderExit = 0;
    if (HoldArchiveIfAsked(&holderExit))
        return holderExit;
    QCoreApplication app(argc, argv);
    const QString operation = qEnvironmentVariable(kChildVariable);
    // A crash child runs its one operation and ends. value(1) gives an empty path when no argument
    // was passed.
    if (!operation.isEmpty())
        return RunChild(operation, app.arguments().value(1));
    TestArchiveFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivefiles.moc"
