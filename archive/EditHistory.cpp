/*
 * Keeps the undo and redo steps of edits to an archive directory, and finds the lowest data offset
 * that any kept record points at. An edit is recorded between Begin and Keep: NoteChange and
 * NoteRemoved capture records before the directory loses them, and Keep reads the after values and
 * the appended tail from the directory, storing the step only if it did something.
 * EditStep::Forward and Back replay or reverse one step on a directory vector. Relocate moves kept
 * records along when their data is copied elsewhere.
 */
#include "archive/EditHistory.h"

namespace {

// The starting point of the lowest-offset search, and what LowestOffset returns when no record is
// kept.
constexpr quint32 kNoOffset = 0xFFFFFFFFu;

} // namespace

void EditStep::Forward(std::vector<IMGDirectoryEntryWrap> &directory) const
{
    // Changes use positions from before the removals, so they are applied first; Back restores
    // them last, in mirror order.
    for (const Changed &c : changed)
        directory[size_t(c.position)] = c.after;
    if (!removed.empty()) {
        // One pass: the kept entries close up in their order.
        size_t next = 0;
        size_t kept = 0;
        for (size_t i = 0; i < directory.size(); ++i) {
            // removed must be in ascending position order for this single cursor to meet each one:
            // removing 1 and 3 from [A, B, C, D] leaves [A, C].
            if (next < removed.size() && size_t(removed[next].position) == i) {
                ++next;
                continue;
            }
            directory[kept++] = directory[i];
        }
        directory.resize(kept);
    }
    directory.insert(directory.end(), appended.begin(), appended.end());
}

void EditStep::Back(std::vector<IMGDirectoryEntryWrap> &directory) const
{
    // The appended entries always form the directory's tail.
    directory.resize(directory.size() - appended.size());
    if (!removed.empty()) {
        // One pass from the end: the removed entries go back between the others.
        size_t from = directory.size();
        directory.resize(directory.size() + removed.size());
        size_t next = removed.size();
        // Trace: [A, C] with B removed at 1 and D at 3 grows to four slots, then fills slot 3 with
        // D, 2 with C, 1 with B and 0 with A.
        for (size_t to = directory.size(); to-- > 0;) {
            if (next > 0 && size_t(removed[next - 1].position) == to)
                directory[to] = removed[--next].record;
            else
                directory[to] = directory[--from];
        }
    }
    for (const Changed &c : changed)
        directory[size_t(c.position)] = c.before;
}

void EditHistory::Clear()
{
    // Swapping with an empty vector releases the capacity as well as the steps.
    std::vector<EditStep>().swap(steps);
    applied = 0;
    Drop();
}

void EditHistory::Begin(EditStep::Kind kind, size_t directorySize)
{
    Drop();
    recording = true;
    pending.kind = kind;
    // Positions at or past this size belong to entries that the operation appends.
    pendingBase = directorySize;
}

void EditHistory::NoteChange(int position, const IMGDirectoryEntryWrap &before)
{
    // Entries the operation appended itself are taken whole when it is kept.
    if (!recording || size_t(position) >= pendingBase || pendingChanged.count(position))
        return;
    // Only the first note for a position is taken, so its before value is the record as it stood
    // at Begin.
    pendingChanged.emplace(position, pending.changed.size());
    pending.changed.push_back({position, before, before});
    // The cached lowest stays valid only while each new record lies no lower than it.
    lowestKnown = lowestKnown && before.entry.offset >= lowest.offset;
}

void EditHistory::NoteRemoved(int position, const IMGDirectoryEntryWrap &record)
{
    if (!recording)
        return;
    pending.removed.push_back({position, record});
    lowestKnown = lowestKnown && record.entry.offset >= lowest.offset;
}

void EditHistory::Keep(const std::vector<IMGDirectoryEntryWrap> &directory)
{
    if (!recording)
        return;
    EditStep step;
    step.kind = pending.kind;
    step.count = pending.count;
    // A change the user made is kept even when it left the bytes as they were (a
    // rename to the same name): its undo is what the user expects to see offered.
    for (EditStep::Changed &c : pending.changed)
        c.after = directory[size_t(c.position)];
    step.changed = std::move(pending.changed);
    step.removed = std::move(pending.removed);
    if (directory.size() > pendingBase)
        step.appended.assign(directory.begin() + std::ptrdiff_t(pendingBase), directory.end());
    // An import counts the entries it made; none means that it changed nothing.
    const bool imported = step.kind != EditStep::Kind::Delete && step.kind != EditStep::Kind::Rename;
    Drop();
    if ((step.changed.empty() && step.removed.empty() && step.appended.empty()) || (imported && step.count == 0))
        return;
    step.changed.shrink_to_fit();
    step.removed.shrink_to_fit();
    steps.resize(applied); // what was undone cannot be redone after a new change
    steps.push_back(std::move(step));
    ++applied;
    // The new step's records were never part of the cached search.
    lowestKnown = false;
}

void EditHistory::Drop()
{
    recording = false;
    pending = EditStep();
    pendingBase = 0;
    pendingChanged.clear();
    // Pending records count in LowestOffset, so the cache goes with them.
    lowestKnown = false;
}

template <class Visit> void EditHistory::ForEachRecord(Visit visit)
{
    const auto visitStep = [&](EditStep &step) {
        for (EditStep::Changed &c : step.changed) {
            visit(c.before);
            visit(c.after);
        }
        for (EditStep::Removed &r : step.removed)
            visit(r.record);
        for (IMGDirectoryEntryWrap &a : step.appended)
            visit(a);
    };
    for (EditStep &step : steps)
        visitStep(step);
    // The pending step is visited too, so the records of an edit still being recorded are counted
    // and relocated.
    visitStep(pending);
}

template <class Visit> void EditHistory::ForEachRecord(Visit visit) const
{
    // The const overload reuses the mutating walk; its visitor only ever sees const references.
    const_cast<EditHistory *>(this)->ForEachRecord(
        [&](IMGDirectoryEntryWrap &wrap) { visit(static_cast<const IMGDirectoryEntryWrap &>(wrap)); });
}

quint32 EditHistory::LowestOffset() const
{
    if (!lowestKnown) {
        lowest = IMGDirectoryEntry();
        lowest.offset = kNoOffset;
        ForEachRecord([&](const IMGDirectoryEntryWrap &wrap) {
            // On equal offsets the largest size wins, so copying that record's sectors lets
            // Relocate move every record at that offset.
            if (wrap.entry.offset < lowest.offset ||
                (wrap.entry.offset == lowest.offset && wrap.entry.size > lowest.size))
                lowest = wrap.entry;
        });
        lowestKnown = true;
    }
    return lowest.offset;
}

IMGDirectoryEntry EditHistory::LowestRecord() const
{
    LowestOffset();
    return lowest;
}

void EditHistory::Relocate(quint32 from, quint32 to, quint16 size)
{
    ForEachRecord([&](IMGDirectoryEntryWrap &wrap) {
        // Records at `from` that are longer than `size` stay where they are, since the copy holds
        // only a prefix of their data.
        if (wrap.entry.offset == from && wrap.entry.size <= size)
            wrap.entry.offset = to;
    });
    lowestKnown = false;
}

size_t EditHistory::MemoryBytes() const
{
    const auto stepBytes = [](const EditStep &step) {
        return step.changed.capacity() * sizeof(EditStep::Changed) +
               step.removed.capacity() * sizeof(EditStep::Removed) +
               step.appended.capacity() * sizeof(IMGDirectoryEntryWrap);
    };
    // An estimate: the hash map counts one pointer per bucket, plus each node's pair and two
    // pointers.
    size_t bytes = sizeof(*this) + steps.capacity() * sizeof(EditStep) + stepBytes(pending) +
                   pendingChanged.bucket_count() * sizeof(void *) +
                   pendingChanged.size() * (sizeof(std::pair<const int, size_t>) + 2 * sizeof(void *));
    for (const EditStep &step : steps)
        bytes += stepBytes(step);
    return bytes;
}
