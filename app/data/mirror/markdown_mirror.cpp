#include "app/data/mirror/markdown_mirror.h"

#include "app/common/background_task.h"
#include "app/common/log_categories.h"
#include "app/data/memory/memory_context_renderer.h"
#include "app/data/memory/memory_store.h"
#include "app/data/mirror/mirror_folder.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"

#include <QFileInfo>
#include <QHash>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString rootName = u"Tessaline"_s;
const QString notesName = u"notes"_s;
const QString projectsName = u"projects"_s;
const QString memoryName = u"memory"_s;
const QString memoryIndexName = u"MEMORY.md"_s;

// File name -> UTF-8 text; a later file of the same name replaces an
// earlier one.
using WantedFiles = QHash<QString, QByteArray>;

// What one run shares between its steps on the background threads. Each step
// runs while the run awaits it, so one thread at a time touches it.
struct Run {
    QString notesDir;
    // Read whole: a library holds few of them.
    QList<Project> spaces;
    QList<MemoryScene> scenes;
    QHash<QString, QList<MemoryItem>> itemsByScene;

    QHash<QString, QString> pathBySpace;
    std::optional<MirrorFolder> root;
    std::optional<MirrorFolder> notes;
    // Each note file's name and the note that writes it: of notes that share
    // a name, the last in list order.
    QHash<QString, qint64> writerOfName;
    // The Space files, rendered from the notes' heads.
    WantedFiles spaceFiles;
    MirrorStats stats;

    bool failed() const { return !stats.failure.isEmpty(); }
};

// Writes each wanted file whose content differs; a failed write ends the
// step (files written before stay).
Result<void> writeChanged(const MirrorFolder &folder, const WantedFiles &wanted, MirrorStats &stats)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (folder.holds(it.key(), it.value())) {
            ++stats.unchanged;
            continue;
        }
        if (const Result<void> written = folder.write(it.key(), it.value()); !written)
            return written.error();
        ++stats.written;
    }
    return Result<void>::success();
}

// Removes every regular ".md" file of folder that isWanted refuses (one that
// cannot be removed stays for a later run). A failed listing ends the step.
Result<void> removeStale(const MirrorFolder &folder, const std::function<bool(const QString &)> &isWanted,
                         MirrorStats &stats)
{
    const Result<QByteArrayList> listed = folder.markdownFiles();
    if (!listed)
        return listed.error();
    for (const QByteArray &raw : *listed) {
        if (!isWanted(QFile::decodeName(raw)) && folder.removeFile(raw))
            ++stats.deleted;
    }
    return Result<void>::success();
}

// Makes folder hold exactly the wanted Markdown files: removes every other
// one, then writes the changed ones.
Result<void> syncFolder(const MirrorFolder &folder, const WantedFiles &wanted, MirrorStats &stats)
{
    if (const Result<void> removed =
            removeStale(folder, [&](const QString &name) { return wanted.contains(name); }, stats);
        !removed)
        return removed;
    return writeChanged(folder, wanted, stats);
}

WantedFiles sceneFiles(const Run &run)
{
    WantedFiles wanted;
    for (const MemoryScene &scene : run.scenes) {
        const QList<MemoryItem> items = run.itemsByScene.value(scene.uuid);
        wanted.insert(MarkdownMirror::fileNameForScene(scene),
                      MemoryContextRenderer::renderScene(scene, items, true).toUtf8());
    }
    return wanted;
}

// The index links each scene by its file name, which for an unsafe slug is
// not the slug.
QByteArray memoryIndex(const Run &run)
{
    QList<MemoryScene> linked = run.scenes;
    for (MemoryScene &scene : linked)
        scene.slug = MarkdownMirror::fileNameForScene(scene).chopped(3); // without ".md"
    return MemoryContextRenderer::renderIndex(linked).toUtf8();
}

// A subfolder of ROOT that the library does not need yet is made only once
// it does, or when it is there already. A link or a file in its place is
// skipped (and logged): the mirror never writes through one, and the other
// folders still get their files.
struct Subfolder {
    std::optional<MirrorFolder> folder;
    QString failure; // set when the run must end
};

Subfolder openSubfolder(const MirrorFolder &root, const QString &name, bool needed)
{
    if (!needed && !root.hasEntry(name))
        return {};
    Result<MirrorFolder> folder = root.child(name, MirrorFolder::Missing::Create);
    if (folder)
        return {std::move(folder.value()), {}};
    if (folder.error().code == u"not-a-folder"_s) {
        qCWarning(lcData) << "Markdown mirror leaves alone what is not a folder:" << folder.error().message;
        return {};
    }
    return {std::nullopt, folder.error().message};
}

// Works out from the notes' heads what the notes folder is to hold and what
// the Space files say; returns the notes' ids in list order, cut into
// slices.
QList<QList<qint64>> planNotes(Run &run, const QList<NoteHead> &heads, int notesPerSlice)
{
    QList<QList<qint64>> slices;
    QHash<QString, QList<Note>> notesBySpace;
    run.writerOfName.reserve(heads.size());
    for (const NoteHead &head : heads) {
        const Note note = head.toNote();
        run.writerOfName.insert(MarkdownMirror::fileNameFor(note), head.id);
        if (head.kind != NoteKind::Memo && !head.projectUuid.isEmpty())
            notesBySpace[head.projectUuid].append(note);
        if (slices.isEmpty() || slices.last().size() == notesPerSlice)
            slices.append(QList<qint64>());
        slices.last().append(head.id);
    }
    for (const Project &space : run.spaces) {
        run.spaceFiles.insert(MarkdownMirror::fileNameForProject(space),
                              MarkdownMirror::renderProject(space, notesBySpace.value(space.uuid)).toUtf8());
    }
    return slices;
}

// Opens the tree, plans the notes and removes the note files that no note
// writes any more; runs on a background thread. Returns the slices of note
// ids to write; on failure none, with the run's failure set.
QList<QList<qint64>> startTree(Run &run, const QList<NoteHead> &heads, int notesPerSlice)
{
    const QString rootDir = QFileInfo(run.notesDir).absolutePath();
    const Result<MirrorFolder> home = MirrorFolder::openPath(QFileInfo(rootDir).absolutePath());
    if (!home) {
        run.stats.failure = home.error().message;
        return {};
    }
    Result<MirrorFolder> root = home->child(QFileInfo(rootDir).fileName(), MirrorFolder::Missing::Create);
    if (!root) {
        run.stats.failure = root.error().message;
        return {};
    }
    run.root = std::move(root.value());

    for (const Project &space : run.spaces)
        run.pathBySpace.insert(space.uuid, ProjectTree::pathOf(run.spaces, space.uuid));
    QList<QList<qint64>> slices = planNotes(run, heads, notesPerSlice);

    Subfolder sub = openSubfolder(*run.root, QFileInfo(run.notesDir).fileName(), true);
    if (!sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
        return {};
    }
    if (!sub.folder)
        return {}; // the Space and memory folders still get their files
    run.notes = std::move(sub.folder);
    const auto isWanted = [&](const QString &name) { return run.writerOfName.contains(name); };
    if (const Result<void> removed = removeStale(*run.notes, isWanted, run.stats); !removed) {
        run.stats.failure = removed.error().message;
        return {};
    }
    return slices;
}

// Renders and writes one slice of notes (those whose file another note
// writes are left to it); runs on a background thread.
void writeNotes(Run &run, const QList<Note> &notes)
{
    WantedFiles wanted;
    wanted.reserve(notes.size());
    for (const Note &note : notes) {
        const QString name = MarkdownMirror::fileNameFor(note);
        if (run.writerOfName.value(name) != note.id)
            continue;
        std::optional<QString> path;
        if (!note.projectUuid.isEmpty() && run.pathBySpace.contains(note.projectUuid))
            path = run.pathBySpace.value(note.projectUuid);
        wanted.insert(name, MarkdownMirror::renderNote(note, path).toUtf8());
    }
    if (const Result<void> written = writeChanged(*run.notes, wanted, run.stats); !written)
        run.stats.failure = written.error().message;
}

// Writes the Space and memory folders and the memory index; runs on a
// background thread.
void finishTree(Run &run)
{
    struct Step {
        QString folder;
        bool needed;
        std::function<WantedFiles()> files;
    };
    const Step steps[] = {
        {projectsName, !run.spaces.isEmpty(), [&] { return std::exchange(run.spaceFiles, {}); }},
        {memoryName, !run.scenes.isEmpty(), [&] { return sceneFiles(run); }},
    };
    for (const Step &step : steps) {
        const Subfolder sub = openSubfolder(*run.root, step.folder, step.needed);
        if (!sub.failure.isEmpty()) {
            run.stats.failure = sub.failure;
            return;
        }
        if (!sub.folder)
            continue;
        if (const Result<void> synced = syncFolder(*sub.folder, step.files(), run.stats); !synced) {
            run.stats.failure = synced.error().message;
            return;
        }
        if (step.folder == memoryName) {
            const WantedFiles index{{memoryIndexName, memoryIndex(run)}};
            if (const Result<void> written = writeChanged(*run.root, index, run.stats); !written) {
                run.stats.failure = written.error().message;
                return;
            }
        }
    }
}

// The mirror's reads of notes wait in the worker's background lane: the
// screen's reads overtake a run between any two of them.
NoteListOptions backgroundRead()
{
    NoteListOptions options;
    options.lane = DatabaseWorker::Lane::Background;
    return options;
}

// The live notes' heads in list order: their ids in one light read, then
// the heads a slice at a time.
QCoro::Task<QList<NoteHead>> readHeads(NotesDb &db, qsizetype perSlice)
{
    const QList<qint64> ids = co_await db.listIds(backgroundRead());
    QList<NoteHead> heads;
    heads.reserve(ids.size());
    for (qsizetype start = 0; start < ids.size(); start += perSlice) {
        NoteListOptions options = backgroundRead();
        options.ids = ids.mid(start, perSlice);
        heads.append(co_await db.listHeads(options));
    }
    co_return heads;
}

QCoro::Task<QList<Note>> readSlice(NotesDb &db, QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return QList<Note>();
    NoteListOptions options = backgroundRead();
    options.ids = std::move(ids);
    co_return co_await db.list(options);
}

} // namespace

MarkdownMirror::MarkdownMirror(QString dir, int notesPerSlice)
    : m_dir(std::move(dir))
    , m_notesPerSlice(std::max(1, notesPerSlice))
{
}

std::optional<QString> MarkdownMirror::defaultDir()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return std::nullopt;
    return home + u'/' + rootName + u'/' + notesName;
}

QCoro::Task<MirrorStats> MarkdownMirror::syncAll(NotesDb &db) const
{
    // The time zone the files' dates are written in, read once for the run.
    tzset();
    const auto run = std::make_shared<Run>();
    run->notesDir = m_dir;
    run->spaces = co_await db.listProjects(true);
    run->scenes = co_await MemoryStore::listMemoryScenes(db);
    for (const MemoryScene &scene : run->scenes)
        run->itemsByScene.insert(scene.uuid, co_await MemoryStore::listMemoryItems(db, scene.uuid));

    QList<NoteHead> heads = co_await readHeads(db, m_notesPerSlice);
    // Named jobs: g++ 12 may destroy a temporary of a co_await expression
    // twice.
    auto start = [run, heads = std::move(heads), perSlice = m_notesPerSlice] {
        return startTree(*run, heads, perSlice);
    };
    const QList<QList<qint64>> slices = co_await runInBackground(std::move(start));
    if (run->failed())
        co_return run->stats;

    // Each slice is read while the one before is written.
    QCoro::Task<QList<Note>> reading = readSlice(db, slices.value(0));
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const QList<Note> notes = co_await reading;
        const bool more = i + 1 < slices.size();
        if (more)
            reading = readSlice(db, slices[i + 1]);
        auto write = [run, notes] { writeNotes(*run, notes); };
        co_await runInBackground(std::move(write));
        if (run->failed()) {
            if (more)
                co_await reading; // the read under way ends before the run does
            co_return run->stats;
        }
    }
    auto finish = [run] { finishTree(*run); };
    co_await runInBackground(std::move(finish));
    co_return run->stats;
}
