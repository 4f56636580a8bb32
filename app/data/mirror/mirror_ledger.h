#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <optional>

// What the Markdown mirror wrote, kept between its runs: a run after an
// edit renders and writes only the notes that changed, and reads no file
// back, because the ledger says what each file holds. It holds a name and
// two hashes per note, and more only for the documents of Spaces, whose
// lines the Space files are rendered from.
//
// Only a run touches it, one at a time (on the run's threads, while the
// run is awaited).
struct MirrorLedger {
    struct NoteFile {
        QByteArray name; // in the notes folder, UTF-8
        size_t group = 0; // hashOf(fileNameFor(note)): the notes that want one name
        size_t text = 0;  // hashOf(the text written)
    };
    // A document or mind map of a Space, as its Space's file lists it.
    struct Listed {
        QString space;
        QString uuid;
        QString title;
        NoteKind kind = NoteKind::Doc;
        bool pinned = false;
        qint64 createdAt = 0;
        bool operator==(const Listed &) const = default;
    };

    // Every note with a file, by row id.
    QHash<qint64, NoteFile> notes;
    // NoteFile::group -> the ids of the notes in it.
    QMultiHash<size_t, qint64> groups;
    // The notes that a Space's file lists, by row id.
    QHash<qint64, Listed> listed;

    // The Spaces (archived ones too) as last read, with their " / " paths.
    QList<Project> spaces;
    QHash<QString, QString> pathBySpace;
    // A Space's file written: whose it is and hashOf(its text).
    struct SpaceFile {
        QString space;
        size_t text = 0;
        bool operator==(const SpaceFile &) const = default;
    };
    // The Space files and memory files written, by name; a scene file's
    // value is hashOf(its text).
    QHash<QString, SpaceFile> spaceFiles;
    QHash<QString, size_t> sceneFiles;
    std::optional<size_t> memoryIndex;

    // What every file's words and times were rendered in.
    bool english = false;
    QByteArray zone;

    // Records note id as written to name, or (with no name) as having none.
    void setNote(qint64 id, std::optional<NoteFile> file);
    // Records whether and how a Space's file lists the note.
    void setListed(qint64 id, std::optional<Listed> entry);
    // The ids of the notes a Space's file lists, in the note list's order:
    // pinned first, newest first, then by row id.
    QList<qint64> listedIn(const QString &space) const;

    static size_t hashOf(QByteArrayView bytes);
    // The time zone files are rendered in now (read again from the system).
    static QByteArray currentZone();
};
