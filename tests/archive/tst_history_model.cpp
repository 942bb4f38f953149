// Random sequences of changes, undos and redos against a reference model that
// keeps every state of the archive whole: after each step every entry holds
// the bytes the model says for that point of the history, the checker finds
// nothing, and a fresh opening reads the same. Both versions, fixed seeds; the
// version 2 archive starts with its directory room used up, so new names move
// data, and deleting the lowest-placed entries lets the directory reach data
// that only the history keeps.

#include "ArchiveCheck.h"
#include "ArchiveFixtures.h"
#include "TestFolder.h"

#include "archive/ArchiveChecker.h"
#include "archive/IMGClass.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Fixtures;

namespace {

// The archive at each point of its history, and the text of each change.
struct Model
{
    std::vector<Contents> states;
    QStringList texts; // texts[i] leads from states[i] to states[i + 1]
    size_t at = 0;

    const Contents &Now() const { return states[at]; }
    void Change(Contents next, const QString &text)
    {
        states.resize(at + 1);
        texts = texts.mid(0, int(at));
        states.push_back(std::move(next));
        texts << text;
        ++at;
    }
};

// The import's rule: the first entry of the same name, ASCII case ignored, takes
// the new name and bytes; any other name is appended.
void ImportInto(Contents &contents, const Expected &entry)
{
    for (Expected &e : contents) {
        if (e.name.toLower() == entry.name.toLower()) {
            e = entry;
            return;
        }
    }
    contents.push_back(entry);
}

quint32 LowestOffset(const IMGClass &img)
{
    quint32 lowest = 0xFFFFFFFFu;
    for (const IMGDirectoryEntryWrap &wrap : img.directory)
        lowest = qMin(lowest, wrap.entry.offset);
    return lowest;
}

} // namespace

class TestHistoryModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void randomChanges_data();
    void randomChanges();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // One random step on `img` and the model; returns what it did.
    QString RandomStep(IMGClass &img, IMGClass &source, const Contents &sourceEntries, Model &model);

    TestFolder dir;
    QRandomGenerator random;
    int files = 0;
    int names = 0;
    int undoRun = 0;
};

void TestHistoryModel::init()
{
    QVERIFY(dir.Renew());
    files = 0;
    names = 0;
    undoRun = 0;
}

void TestHistoryModel::randomChanges_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<quint32>("seed");
    for (int v : {1, 2})
        for (quint32 seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QStringLiteral("version %1, seed %2").arg(v).arg(seed))) << v << seed;
}

QString TestHistoryModel::RandomStep(IMGClass &img, IMGClass &source, const Contents &sourceEntries, Model &model)
{
    Contents next = model.Now();
    const int count = int(next.size());
    const auto newFile = [&](const QString &name, Expected *entry) {
        const QString folder = QStringLiteral("src/%1").arg(files++);
        QDir(dir.path()).mkpath(folder);
        const QByteArray bytes = Pattern(int(random.bounded(1000)), random.bounded(7000));
        const QString p = path(folder + '/' + name);
        WriteFile(p, bytes);
        *entry = Imported(name.toUtf8(), bytes);
        return p;
    };
    // Undos come in runs, so that changes are taken back across several steps.
    const int kind = undoRun > 0 ? 6 : int(random.bounded(10));
    if (undoRun > 0)
        --undoRun;
    else if (kind == 6 || kind == 7)
        undoRun = int(random.bounded(4));
    if (kind <= 1 || count == 0) {
        QStringList paths;
        // Now and then a batch of new names that takes more than a sector of directory.
        const bool batch = random.bounded(8) == 0;
        const int k = batch ? 70 : 1 + int(random.bounded(6));
        for (int i = 0; i < k; ++i) {
            QString name = QStringLiteral("n%1.dff").arg(names++);
            if (!batch && count > 0 && random.bounded(3) == 0) {
                name = QString::fromUtf8(next[random.bounded(count)].name);
                name = random.bounded(2) ? name.toUpper() : name.toLower();
            }
            Expected entry;
            paths << newFile(name, &entry);
            ImportInto(next, entry);
        }
        img.ImportFiles(paths);
        model.Change(next, QStringLiteral("导入 %1 个文件").arg(k));
        return "import " + paths.join(' ');
    }
    if (kind == 2) {
        std::vector<int> rows;
        const int k = 1 + int(random.bounded(qMin(3, count)));
        // Often the lowest-placed entry: the directory may then grow over its data.
        if (random.bounded(2)) {
            const quint32 lowest = LowestOffset(img);
            for (int row = 0; row < count && rows.empty(); ++row)
                if (img.directory[size_t(row)].entry.offset == lowest)
                    rows.push_back(row);
        }
        while (int(rows.size()) < k) {
            const int row = int(random.bounded(count));
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
        std::vector<int> sorted = rows;
        std::sort(sorted.rbegin(), sorted.rend());
        for (int row : sorted)
            next.erase(next.begin() + row);
        img.DeleteEntries(rows);
        model.Change(next, QStringLiteral("删除 %1 个条目").arg(k));
        return QStringLiteral("delete %1 rows").arg(k);
    }
    if (kind == 3) {
        const int row = int(random.bounded(count));
        const QByteArray name = "r" + QByteArray::number(names++) + ".txd";
        const QString text = QStringLiteral("重命名 %1 → %2").arg(QString::fromUtf8(next[size_t(row)].name), name);
        next[size_t(row)].name = name;
        if (!img.RenameEntry(row, QString::fromUtf8(name)))
            return "rename failed";
        model.Change(next, text);
        return text;
    }
    if (kind == 4) {
        const int row = int(random.bounded(count));
        Expected entry;
        const QString p = newFile(QStringLiteral("any%1.bin").arg(files), &entry);
        entry.name = next[size_t(row)].name;
        next[size_t(row)] = entry;
        img.ReplaceEntry(row, p);
        model.Change(next, "替换 " + QString::fromUtf8(entry.name));
        return QStringLiteral("replace %1").arg(row);
    }
    if (kind == 5) {
        std::vector<int> entries;
        const int k = 1 + int(random.bounded(3));
        for (int i = 0; i < k; ++i) {
            entries.push_back(int(random.bounded(int(sourceEntries.size()))));
            ImportInto(next, sourceEntries[size_t(entries.back())]);
        }
        img.ImportEntriesFrom(source, entries);
        model.Change(next, QStringLiteral("复制 %1 个条目").arg(k));
        return QStringLiteral("copy %1 entries").arg(k);
    }
    if (kind <= 7 && model.at > 0) {
        const QString text = img.UndoText();
        if (text != model.texts[int(model.at) - 1])
            return "undo text " + text;
        img.Undo();
        --model.at;
        return "undo " + text;
    }
    if (model.at + 1 < model.states.size()) {
        const QString text = img.RedoText();
        if (text != model.texts[int(model.at)])
            return "redo text " + text;
        img.Redo();
        ++model.at;
        return "redo " + text;
    }
    return "nothing";
}

void TestHistoryModel::randomChanges()
{
    QFETCH(int, version);
    QFETCH(quint32, seed);
    random.seed(seed);
    const QString p = path("model.img");
    std::vector<Record> records;
    // Version 2: 62 entries of one sector behind a header sector with one free slot.
    for (quint32 i = 0; i < (version == 2 ? 62u : 20u); ++i)
        records.push_back({1 + i, quint16(1 + (i % 3 == 0 ? 1 : 0)), "e" + QByteArray::number(i) + ".col"});
    quint32 next = 1;
    for (Record &r : records) {
        r.offset = next;
        next += r.size;
    }
    QVERIFY(version == 1 ? WriteVer1(p, records) : WriteVer2(p, records));
    // The other archive, of the other version: new names and names the archive has.
    const QString other = path("other.img");
    const std::vector<Record> otherRecords = {
        {1, 1, "s0.txd"}, {2, 2, "E3.COL"}, {4, 1, "s1.ifp"}, {5, 3, "e10.col"}, {8, 0, "s2.dat"}};
    QVERIFY(version == 1 ? WriteVer2(other, otherRecords) : WriteVer1(other, otherRecords));
    const Contents sourceEntries = Snapshot(other, 3 - version);
    IMGClass source;
    QVERIFY(source.OpenArchive(other, IMGClass::OpenReadOnly));

    Model model;
    model.states.push_back(Snapshot(p, version));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    int moves = 0;
    for (int step = 0; step < 250; ++step) {
        const quint32 lowestBefore = LowestOffset(img);
        const QString did = RandomStep(img, source, sourceEntries, model);
        const QString where = QStringLiteral("step %1 (%2): ").arg(step).arg(did);
        QVERIFY2(img.LastError().isEmpty(), qPrintable(where + img.LastError()));
        QVERIFY2(!did.contains("text") && did != "rename failed", qPrintable(where));
        const QString problem = VerifyArchive(p, version, model.Now(), &img);
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        const std::vector<ArchiveProblem> problems = ArchiveChecker(img).Check();
        QVERIFY2(problems.empty(), qPrintable(where + QStringLiteral("%1 problems, kind %2 at entry %3")
                                                          .arg(problems.size())
                                                          .arg(problems.empty() ? 0 : int(problems[0].kind))
                                                          .arg(problems.empty() ? 0 : problems[0].entry)));
        QVERIFY2(img.CanUndo() == (model.at > 0) && img.CanRedo() == (model.at + 1 < model.states.size()),
                 qPrintable(where));
        moves += LowestOffset(img) > lowestBefore;
    }
    // Version 2: the directory grew into data several times.
    QVERIFY(version == 1 || moves > 0);
    qInfo("%d steps moved the lowest data", moves);
}

QTEST_GUILESS_MAIN(TestHistoryModel)
#include "tst_history_model.moc"
