#include "app/data/markdown_mirror.h"

#include "app/common/background_task.h"
#include "app/common/log_categories.h"
#include "app/data/memory_context_renderer.h"
#include "app/data/memory_store.h"
#include "app/data/mirror_folder.h"
#include "app/data/notes_db.h"
#include "app/data/project_tree.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QString rootName = u"Tessaline"_s;
const QString notesName = u"notes"_s;
const QString projectsName = u"projects"_s;
const QString memoryName = u"memory"_s;
const QString memoryIndexName = u"MEMORY.md"_s;

// What one run mirrors, read from the database on the interface thread and
// handed whole to the background thread.
struct Library {
    QList<Note> notes;
    QList<Project> spaces;
    QList<MemoryScene> scenes;
    QHash<QString, QList<MemoryItem>> itemsByScene;
};

// File name -> UTF-8 text; a later file of the same name replaces an
// earlier one.
using WantedFiles = QHash<QString, QByteArray>;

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

// Makes folder hold exactly the wanted Markdown files: removes every other
// regular ".md" file (one that cannot be removed stays for a later run), then
// writes the changed ones. A failed listing ends the step.
Result<void> syncFolder(const MirrorFolder &folder, const WantedFiles &wanted, MirrorStats &stats)
{
    const Result<QByteArrayList> listed = folder.markdownFiles();
    if (!listed)
        return listed.error();
    for (const QByteArray &raw : *listed) {
        if (!wanted.contains(QFile::decodeName(raw)) && folder.removeFile(raw))
            ++stats.deleted;
    }
    return writeChanged(folder, wanted, stats);
}

WantedFiles noteFiles(const Library &library, const QHash<QString, QString> &pathBySpace)
{
    WantedFiles wanted;
    wanted.reserve(library.notes.size());
    for (const Note &note : library.notes) {
        std::optional<QString> path;
        if (!note.projectUuid.isEmpty() && pathBySpace.contains(note.projectUuid))
            path = pathBySpace.value(note.projectUuid);
        wanted.insert(MarkdownMirror::fileNameFor(note), MarkdownMirror::renderNote(note, path).toUtf8());
    }
    return wanted;
}

WantedFiles spaceFiles(const Library &library)
{
    QHash<QString, QList<Note>> notesBySpace;
    for (const Note &note : library.notes) {
        if (note.kind != NoteKind::Memo && !note.projectUuid.isEmpty())
            notesBySpace[note.projectUuid].append(note);
    }
    WantedFiles wanted;
    for (const Project &space : library.spaces) {
        wanted.insert(MarkdownMirror::fileNameForProject(space),
                      MarkdownMirror::renderProject(space, notesBySpace.value(space.uuid)).toUtf8());
    }
    return wanted;
}

WantedFiles sceneFiles(const Library &library)
{
    WantedFiles wanted;
    for (const MemoryScene &scene : library.scenes) {
        const QList<MemoryItem> items = library.itemsByScene.value(scene.uuid);
        wanted.insert(MarkdownMirror::fileNameForScene(scene),
                      MemoryContextRenderer::renderScene(scene, items, true).toUtf8());
    }
    return wanted;
}

// The index links each scene by its file name, which for an unsafe slug is
// not the slug.
QByteArray memoryIndex(const Library &library)
{
    QList<MemoryScene> linked = library.scenes;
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

// Renders and writes the whole tree under root; runs on a background thread.
MirrorStats writeTree(const QString &notesDir, const Library &library)
{
    MirrorStats stats;
    const QString rootDir = QFileInfo(notesDir).absolutePath();
    const Result<MirrorFolder> home = MirrorFolder::openPath(QFileInfo(rootDir).absolutePath());
    if (!home) {
        stats.failure = home.error().message;
        return stats;
    }
    const Result<MirrorFolder> root = home->child(QFileInfo(rootDir).fileName(), MirrorFolder::Missing::Create);
    if (!root) {
        stats.failure = root.error().message;
        return stats;
    }

    QHash<QString, QString> pathBySpace;
    for (const Project &space : library.spaces)
        pathBySpace.insert(space.uuid, ProjectTree::pathOf(library.spaces, space.uuid));

    struct Step {
        QString folder;
        bool needed;
        std::function<WantedFiles()> files;
    };
    const Step steps[] = {
        {QFileInfo(notesDir).fileName(), true, [&] { return noteFiles(library, pathBySpace); }},
        {projectsName, !library.spaces.isEmpty(), [&] { return spaceFiles(library); }},
        {memoryName, !library.scenes.isEmpty(), [&] { return sceneFiles(library); }},
    };
    for (const Step &step : steps) {
        const Subfolder sub = openSubfolder(*root, step.folder, step.needed);
        if (!sub.failure.isEmpty()) {
            stats.failure = sub.failure;
            return stats;
        }
        if (!sub.folder)
            continue;
        if (const Result<void> synced = syncFolder(*sub.folder, step.files(), stats); !synced) {
            stats.failure = synced.error().message;
            return stats;
        }
        if (step.folder == memoryName) {
            const WantedFiles index{{memoryIndexName, memoryIndex(library)}};
            if (const Result<void> written = writeChanged(*root, index, stats); !written) {
                stats.failure = written.error().message;
                return stats;
            }
        }
    }
    return stats;
}

} // namespace

MarkdownMirror::MarkdownMirror(QString dir)
    : m_dir(std::move(dir))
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
    const QString notesDir = m_dir;
    Library library;
    library.notes = co_await db.list();
    library.spaces = co_await db.listProjects(true);
    library.scenes = co_await MemoryStore::listMemoryScenes(db);
    for (const MemoryScene &scene : library.scenes)
        library.itemsByScene.insert(scene.uuid, co_await MemoryStore::listMemoryItems(db, scene.uuid));
    // A named job: g++ 12 may destroy a temporary of a co_await expression
    // twice.
    auto job = [notesDir, library = std::move(library)] { return writeTree(notesDir, library); };
    co_return co_await runInBackground(std::move(job));
}
