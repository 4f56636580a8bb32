#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

class NotesDb;
struct Note;

// One Markdown file found in a workspace folder.
struct LocalMdEntry {
    QString path{};         // absolute
    QString relativePath{}; // relative to the scanned folder, platform separators
    qint64 size = 0;        // bytes

    friend bool operator==(const LocalMdEntry &, const LocalMdEntry &) = default;
};

// Why a reconciliation left a linked note and its file as they were.
enum class LocalLinkProblem {
    NotUtf8,          // the file is not valid UTF-8; it is never rewritten
    Unreadable,       // the file could not be read
    OutsideWorkspace, // the file lies outside its Space's workspace folder
    WriteFailed,      // the note won but its file could not be replaced
    // The note won, but the user has not confirmed the Space's workspace
    // folder on this device (ConfirmedFolders): nothing is written into it.
    FolderNotConfirmed,
    // The note won, but its file is a symbolic link, not a regular file or
    // not named as Markdown: it is never written.
    WriteRefused,
    SaveFailed,       // the file won but the note could not be saved
};

struct LocalLinkSkip {
    qint64 noteId = 0;
    QString path{};
    LocalLinkProblem problem = LocalLinkProblem::Unreadable;

    friend bool operator==(const LocalLinkSkip &, const LocalLinkSkip &) = default;
};

// What a reconciliation left alone, in note order; a linked file that no
// longer exists is not a problem and is not listed.
struct LocalLinkSyncResult {
    QList<LocalLinkSkip> skipped{};
};

// Keeps document notes and the local Markdown files linked to them
// (notes.source_path) in step. A linked file must lie inside the workspace
// folder of the note's Space, symbolic links resolved: anything else is
// neither read nor written. A note's text goes into its file only when the
// user chose or confirmed that folder on this device (ConfirmedFolders) and
// the file is an existing regular Markdown file reached without a symbolic
// link (WorkspaceFile); a folder that arrived from a peer or the agents'
// script is read from, never written to, until then. Files are read as
// strict UTF-8 and replaced atomically (the old content or the whole new
// one, never part of it).
//
// Nothing here throws: failures are skipped, reported and logged. Call from
// the UI thread; file work runs there, one file at a time.
class LocalDocLinker {
public:
    // At most this many files per scan.
    static constexpr int maxScanEntries = 200;
    // Folders down to this depth below the scanned one (depth 0) are listed.
    static constexpr int maxScanDepth = 5;

    // The Markdown files (".md", ".markdown", any case) in folder and its
    // subfolders, for the user to pick from: hidden entries, symbolic links
    // and dependency or build folders ("node_modules", "build", …) are
    // skipped. Files directly in folder come first, then the rest, each
    // group by relative path ignoring case. Empty when folder is missing.
    static QCoro::Task<QList<LocalMdEntry>> scanWorkspaceMarkdown(QString folder);

    // Reconciles the live linked documents of one Space, or of every Space
    // when projectUuid is empty: when the texts differ, one side replaces
    // the other as a whole. The side that changed since the two last agreed
    // (LinkedDocMarks) wins; when that is unknown or both changed, the side
    // changed last wins (the file's modification time against the note's
    // updated_at; a tie goes to the note). A note that wins is written only
    // as writeBackLinkedDoc would write it. What the two agree on afterwards
    // is recorded. A missing file leaves its note untouched and still
    // linked.
    static QCoro::Task<LocalLinkSyncResult> syncLinkedDocs(NotesDb &db, QString projectUuid);

    // Writes text to the file at path, creating missing parent folders.
    // False when nothing was written: a blank path, a file that already
    // holds exactly text, an existing file that is not valid UTF-8, or an
    // error. The path is taken as given: for a note's file use
    // writeBackLinkedDoc, which keeps the write inside the workspace.
    static QCoro::Task<bool> writeBackToLocal(QString path, QString text);

    // Writes text over note's linked file, as reconciling does when the note
    // wins: false when nothing was written (the same text, a folder not
    // confirmed, a file outside it, missing, a link or not regular Markdown,
    // invalid UTF-8, or an error). Missing files and folders are not made.
    // When the file holds text afterwards, that is recorded as what note and
    // file agree on.
    static QCoro::Task<bool> writeBackLinkedDoc(NotesDb &db, Note note, QString text);
};
