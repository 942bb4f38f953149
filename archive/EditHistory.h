#pragma once

#include "archive/format/IMGFormat.h"

#include <QtGlobal>

#include <unordered_map>
#include <vector>

// One change of the directory, kept as the records it touched: those changed in
// place (before and after), those it removed (with their positions), and those
// it appended. Going forward applies the changes in place, then the removals,
// then the appends; going back undoes them in the opposite order.
struct EditStep
{
    enum class Kind { Import, CopyFrom, Replace, Delete, Rename };

    struct Changed
    {
        int position;
        IMGDirectoryEntryWrap before;
        IMGDirectoryEntryWrap after;
    };
    struct Removed
    {
        int position; // in the directory before the step
        IMGDirectoryEntryWrap record;
    };

    Kind kind = Kind::Import;
    int count = 0; // files imported, entries copied or removed
    std::vector<Changed> changed;
    std::vector<Removed> removed; // by position, ascending
    std::vector<IMGDirectoryEntryWrap> appended;

    void Forward(std::vector<IMGDirectoryEntryWrap> &directory) const;
    void Back(std::vector<IMGDirectoryEntryWrap> &directory) const;
};

// The changes made since the archive was opened, and how many of them are in
// effect. Only the touched records are kept, never a copy of the directory.
//
// The data of every record kept here stays where the record says until the
// history ends: the version 2 directory never grows over it (DirectoryRoom asks
// for the lowest such record, copies its data out of the way and has it follow,
// as it has any kept record follow an entry that it moves).
class EditHistory
{
public:
    void Clear();

    bool CanUndo() const { return applied > 0; }
    bool CanRedo() const { return applied < steps.size(); }
    const EditStep &ToUndo() const { return steps[applied - 1]; }
    const EditStep &ToRedo() const { return steps[applied]; }
    void Undone() { --applied; }
    void Redone() { ++applied; }

    // Recording one operation: begun before it changes the directory (of
    // `directorySize` entries), told what it changes, then kept or dropped.
    void Begin(EditStep::Kind kind, size_t directorySize);
    // Entry `position` of the directory before the operation is about to change; it was `before`.
    void NoteChange(int position, const IMGDirectoryEntryWrap &before);
    void NoteRemoved(int position, const IMGDirectoryEntryWrap &record);
    void NoteCounted() { ++pending.count; }
    // Keeps the operation as the newest step (the steps undone before it are
    // gone), unless it changed nothing; `directory` is the directory after it.
    void Keep(const std::vector<IMGDirectoryEntryWrap> &directory);
    void Drop();

    // The lowest first sector of any kept record (0xFFFFFFFF when there is none).
    quint32 LowestOffset() const;
    // The lowest kept record itself (only when LowestOffset() says there is one).
    IMGDirectoryEntry LowestRecord() const;
    // `size` sectors at `from` were copied to `to`: every kept record that
    // begins at `from` and is no longer follows them.
    void Relocate(quint32 from, quint32 to, quint16 size);

    // Bytes of memory the history holds.
    size_t MemoryBytes() const;

private:
    template <class Visit> void ForEachRecord(Visit visit);
    template <class Visit> void ForEachRecord(Visit visit) const;

    std::vector<EditStep> steps;
    size_t applied = 0;
    bool recording = false;
    EditStep pending;
    size_t pendingBase = 0; // directory size before the pending operation
    std::unordered_map<int, size_t> pendingChanged; // position -> index in pending.changed
    mutable bool lowestKnown = false;
    mutable IMGDirectoryEntry lowest;
};
