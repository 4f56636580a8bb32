#pragma once

#include "app/data/memory/memory_scene.h"
#include "app/data/mirror/mirror_stats.h"
#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
struct MirrorLedger;

// A write-only copy of the library as Markdown files in the folder Tessaline
// of the home folder (ROOT):
//   ROOT/notes/     one file per live note
//   ROOT/projects/  one file per Space (archived ones too), once one exists
//   ROOT/memory/    one file per live memory scene, once one exists
//   ROOT/MEMORY.md  the index of the scenes, beside the memory folder
// In each folder the Markdown files that belong to no current note, Space or
// scene are removed; other files, folders and links are left alone. Nothing
// is ever read back into the library. The tree is private to the user like
// the library itself (MirrorFolder): folders 0700, files 0600, and a tree
// an older version left readable by all is narrowed as a run goes through
// it.
class MarkdownMirror {
public:
    // Notes are listed, and then read, rendered and written, this many at a
    // time.
    static constexpr int defaultNotesPerSlice = 200;

    // A run after changes renders at most this many slices of notes; more
    // changes at once get a full check.
    static constexpr int maxSlicesFollowed = 10;

    // dir is the notes folder, ROOT/notes; the other folders and MEMORY.md
    // are found beside it.
    explicit MarkdownMirror(QString dir, int notesPerSlice = defaultNotesPerSlice);

    const QString &dir() const { return m_dir; }

    // HOME/Tessaline/notes, or nothing when HOME is unset or empty.
    static std::optional<QString> defaultDir();

    // One full check of the tree against db, writing only the files whose
    // text changed: every file is read back to compare and every folder
    // listed. The notes are first listed by name only, a slice at a time;
    // then their texts are read a slice at a time, each slice rendered and
    // written on a background thread while the next is read, and dropped, so
    // a run holds a slice of the library's text whatever its size. Every
    // read waits in the database worker's background lane, so the screen's
    // reads overtake a run. A failure on disk ends the run (see
    // MirrorStats::failure); a failure of the database propagates.
    //
    // From its start on, the store's writes are logged (MirrorChangeLog),
    // and once it went through the mirror remembers what each file holds
    // (MirrorLedger), so that syncChanged can follow.
    QCoro::Task<MirrorStats> syncAll(NotesDb &db);

    // Brings the tree up to date with what was written to db since the last
    // run: renders and writes the notes that changed (moving a file whose
    // name changed, deleting the file of a note that left the list), the
    // files of the Spaces that list them or changed themselves, and the
    // memory folder, each only when its text differs from what the ledger
    // says the file holds. It reads no file back and lists no folder: a file
    // changed or removed outside is repaired by the next full check. Falls
    // back to syncAll when it has nothing to follow from: before the first
    // full check, after a run that failed, when the store was reopened, when
    // the language or time zone of the files changed, or after more changes
    // than maxSlicesFollowed slices. Failures as syncAll's.
    QCoro::Task<MirrorStats> syncChanged(NotesDb &db);

    // File names. Every part that comes from the library is made safe for
    // one entry of a folder: titles lose path and control characters and
    // bidi controls, a uuid8 keeps only hex digits, and a scene whose slug
    // holds anything but ASCII letters, digits, "-" and "_" is named after
    // its uuid instead.

    // Creation date (local), title and uuid8: "2024-03-05-a-b-c-d-1234abcd.md".
    static QString fileNameFor(const Note &note);
    // The files of notes that share one fileNameFor (a peer may choose
    // uuids), given in the order of their row ids: the first keeps that
    // name, so a note that arrives later never moves a file; each later one
    // ends in every hex digit of its uuid instead of the first 8, and also in
    // "-n" and its row id when those are 8 or fewer or another note of the
    // group has the same. No two notes of a library get one name.
    static QStringList fileNamesFor(const QList<Note> &sameName);
    // Name and uuid8: "Research-5f2e09aa.md".
    static QString fileNameForProject(const Project &space);
    // The slug ("reading.md"), or "scene-" and the uuid8 for an unsafe slug.
    static QString fileNameForScene(const MemoryScene &scene);

    // A note's file: YAML front matter, a blank line and its Markdown (a
    // memo's blocks converted). spacePath is the " / "-joined path of its
    // Space, when known. In the front matter a uuid is written only when
    // well-formed (isWellFormedUuid) and texts are quoted scalars without
    // control or bidi characters, so no value can start a line of its own.
    static QString renderNote(const Note &note, const std::optional<QString> &spacePath);
    // A Space's file: front matter, its name and brief, and the list of its
    // documents and mind maps (notes, in list order) linking their files:
    // fileNames in the same order, fileNameFor where none is given.
    static QString renderProject(const Project &space, const QList<Note> &notes, const QStringList &fileNames = {});

private:
    QString m_dir;
    int m_notesPerSlice;
    // What the files hold, after a run that went through.
    std::shared_ptr<MirrorLedger> m_ledger;
};
