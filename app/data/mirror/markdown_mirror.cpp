// The Markdown mirror's two kinds of run.
//
// A full check (syncAll) renders the whole library, reads back every file
// to compare and lists every folder to remove what no longer belongs; it
// runs at start-up. It starts the change log and fills the ledger: what
// each file holds.
//
// A run after changes (syncChanged) takes the change log, reads only the
// notes and Spaces it names (and the notes that share a file name with
// them), and renders, writes, moves and deletes only their files, the
// files of the Spaces that list them and the small memory folder, trusting
// the ledger for everything else: it reads no file and lists no folder, so
// its cost follows the change, not the library.

#include "app/data/mirror/markdown_mirror.h"

#include "app/common/background_task.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/memory/memory_context_renderer.h"
#include "app/data/memory/memory_store.h"
#include "app/data/mirror/mirror_change_log.h"
#include "app/data/mirror/mirror_folder.h"
#include "app/data/mirror/mirror_ledger.h"
#include "app/data/store/notes_db.h"
#include "app/data/notes/project_tree.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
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

// File name -> UTF-8 text.
using WantedFiles = QHash<QString, QByteArray>;

// What one run shares between its steps on the background threads. Each step
// runs while the run awaits it, so one thread at a time touches it.
struct Run {
    QString notesDir;
    // The ledger the run fills (a full check) or brings up to date.
    std::shared_ptr<MirrorLedger> ledger;
    // Read whole: a library holds few of them.
    QList<MemoryScene> scenes;
    QHash<QString, QList<MemoryItem>> itemsByScene;

    std::optional<MirrorFolder> root;
    std::optional<MirrorFolder> notes;
    MirrorStats stats;

    // A full check's plan: the file of each note as listed, and the group
    // (hash of fileNameFor) it was planned from.
    struct Planned {
        QString name;
        size_t group = 0;
    };
    QHash<qint64, Planned> planned;

    // A run after changes: the notes it read (none: gone from the list)
    // and the Spaces whose files may change.
    QHash<qint64, std::optional<Note>> changed;
    QSet<QString> touchedSpaces;

    bool failed() const { return !stats.failure.isEmpty(); }
    void fail(const Error &error) { stats.failure = error.message; }
};

size_t hashOfName(const QString &name)
{
    return MirrorLedger::hashOf(name.toUtf8());
}

// Writes each wanted file whose content differs; a failed write ends the
// step (files written before stay).
Result<void> writeChanged(const MirrorFolder &folder, const WantedFiles &wanted, MirrorStats &stats)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        ++stats.readBack;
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

// Writes one file the ledger says differs from bytes (or does not know).
Result<void> writeKnownChanged(const MirrorFolder &folder, const QString &name, const QByteArray &bytes, bool same,
                               MirrorStats &stats)
{
    if (same) {
        ++stats.unchanged;
        return Result<void>::success();
    }
    if (const Result<void> written = folder.write(name, bytes); !written)
        return written;
    ++stats.written;
    return Result<void>::success();
}

void removeKnown(const MirrorFolder &folder, const QString &name, MirrorStats &stats)
{
    if (folder.removeFile(QFile::encodeName(name)))
        ++stats.deleted;
}

// Removes the files of folder that the ledger knows (known, by name) and
// that wanted no longer names, and forgets them.
template <typename Known, typename Wanted>
void removeUnwanted(const MirrorFolder &folder, QHash<QString, Known> &known, const Wanted &wanted, MirrorStats &stats)
{
    for (auto it = known.begin(); it != known.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        removeKnown(folder, it.key(), stats);
        it = known.erase(it);
    }
}

// Removes every regular ".md" file of folder that isWanted refuses (one that
// cannot be removed stays for a later run). A failed listing ends the step.
Result<void> removeStale(const MirrorFolder &folder, const std::function<bool(const QString &)> &isWanted,
                         MirrorStats &stats)
{
    ++stats.listings;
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

// Opens ROOT (made when missing) and its notes folder; false, with the run's
// failure set, when the run must end. Without a notes folder (a link in its
// place) run.notes stays empty and only the other folders get their files.
bool openTree(Run &run)
{
    const QString rootDir = QFileInfo(run.notesDir).absolutePath();
    const Result<MirrorFolder> home = MirrorFolder::openPath(QFileInfo(rootDir).absolutePath());
    if (!home) {
        run.fail(home.error());
        return false;
    }
    Result<MirrorFolder> root = home->child(QFileInfo(rootDir).fileName(), MirrorFolder::Missing::Create);
    if (!root) {
        run.fail(root.error());
        return false;
    }
    run.root = std::move(root.value());
    Subfolder sub = openSubfolder(*run.root, QFileInfo(run.notesDir).fileName(), true);
    if (!sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
        return false;
    }
    run.notes = std::move(sub.folder);
    return true;
}

// The " / " path of the note's Space, when known.
std::optional<QString> spacePathOf(const MirrorLedger &ledger, const Note &note)
{
    if (note.projectUuid.isEmpty() || !ledger.pathBySpace.contains(note.projectUuid))
        return std::nullopt;
    return ledger.pathBySpace.value(note.projectUuid);
}

// How the file of the note's Space lists it: documents and mind maps only.
std::optional<MirrorLedger::Listed> listedEntry(const Note &note)
{
    if (note.kind == NoteKind::Memo || note.projectUuid.isEmpty())
        return std::nullopt;
    return MirrorLedger::Listed{note.projectUuid, note.uuid, note.title, note.kind, note.pinned, note.createdAt};
}

// A Space's file, listing the notes the ledger holds for it under their
// files' names.
QByteArray renderSpace(const MirrorLedger &ledger, const Project &space)
{
    QList<Note> notes;
    QStringList names;
    for (const qint64 id : ledger.listedIn(space.uuid)) {
        const auto file = ledger.notes.constFind(id);
        if (file == ledger.notes.cend())
            continue;
        const MirrorLedger::Listed &entry = *ledger.listed.constFind(id);
        Note note;
        note.uuid = entry.uuid;
        note.title = entry.title;
        note.kind = entry.kind;
        notes.append(note);
        names.append(QString::fromUtf8(file->name));
    }
    return MarkdownMirror::renderProject(space, notes, names).toUtf8();
}

// Each Space file's name and the Space that writes it: of Spaces that share
// a name, the last in list order.
QHash<QString, const Project *> spaceFileOwners(const MirrorLedger &ledger)
{
    QHash<QString, const Project *> owners;
    for (const Project &space : ledger.spaces)
        owners.insert(MarkdownMirror::fileNameForProject(space), &space);
    return owners;
}

// --- A full check ---

// Works out from the notes' heads which file each note is to have: notes
// that share a name get theirs from MarkdownMirror::fileNamesFor. Returns
// the notes' ids in list order, cut into slices.
QList<QList<qint64>> planNotes(Run &run, const QList<NoteHead> &heads, int notesPerSlice)
{
    QList<QList<qint64>> slices;
    QHash<QString, qsizetype> firstWithName;
    QHash<QString, QList<qsizetype>> sharedNames; // name -> heads, for names wanted twice or more
    firstWithName.reserve(heads.size());
    run.planned.reserve(heads.size());
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const NoteHead &head = heads[i];
        const QString name = MarkdownMirror::fileNameFor(head.toNote());
        run.planned.insert(head.id, Run::Planned{name, hashOfName(name)});
        if (const auto first = firstWithName.constFind(name); first == firstWithName.cend()) {
            firstWithName.insert(name, i);
        } else {
            QList<qsizetype> &group = sharedNames[name];
            if (group.isEmpty())
                group.append(first.value());
            group.append(i);
        }
        if (slices.isEmpty() || slices.last().size() == notesPerSlice)
            slices.append(QList<qint64>());
        slices.last().append(head.id);
    }
    for (const QList<qsizetype> &group : std::as_const(sharedNames)) {
        QList<Note> notes;
        for (const qsizetype i : group)
            notes.append(heads[i].toNote());
        std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.id < b.id; });
        const QStringList names = MarkdownMirror::fileNamesFor(notes);
        for (qsizetype i = 0; i < notes.size(); ++i)
            run.planned[notes[i].id].name = names[i];
    }
    return slices;
}

// Opens the tree, plans the notes and removes the note files that no note
// writes any more; runs on a background thread. Returns the slices of note
// ids to write; on failure none, with the run's failure set.
QList<QList<qint64>> startTree(Run &run, const QList<NoteHead> &heads, int notesPerSlice)
{
    for (const Project &space : run.ledger->spaces)
        run.ledger->pathBySpace.insert(space.uuid, ProjectTree::pathOf(run.ledger->spaces, space.uuid));
    if (!openTree(run))
        return {};
    QList<QList<qint64>> slices = planNotes(run, heads, notesPerSlice);
    if (!run.notes)
        return {}; // the Space and memory folders still get their files
    QSet<QString> wanted;
    wanted.reserve(run.planned.size());
    for (const Run::Planned &plan : std::as_const(run.planned))
        wanted.insert(plan.name);
    const auto isWanted = [&](const QString &name) { return wanted.contains(name); };
    if (const Result<void> removed = removeStale(*run.notes, isWanted, run.stats); !removed) {
        run.fail(removed.error());
        return {};
    }
    return slices;
}

// Renders and writes one slice of notes (ids, as read: notes), and records
// them in the ledger; runs on a background thread. A note that left the
// list or whose name changed since it was listed is left to the run after
// (the change log holds it), recorded under its planned name with a text
// that matches none, so that the run after replaces or removes that file.
void writeNotes(Run &run, const QList<qint64> &ids, const QList<Note> &notes)
{
    MirrorLedger &ledger = *run.ledger;
    WantedFiles wanted;
    wanted.reserve(notes.size());
    QList<std::pair<const Note *, const Run::Planned *>> written;
    for (const Note &note : notes) {
        const auto plan = run.planned.constFind(note.id);
        if (plan == run.planned.cend() || plan->group != hashOfName(MarkdownMirror::fileNameFor(note)))
            continue;
        wanted.insert(plan->name, MarkdownMirror::renderNote(note, spacePathOf(ledger, note)).toUtf8());
        written.append({&note, &plan.value()});
    }
    if (const Result<void> done = writeChanged(*run.notes, wanted, run.stats); !done) {
        run.fail(done.error());
        return;
    }
    for (const auto &[note, plan] : written) {
        const size_t text = MirrorLedger::hashOf(wanted.value(plan->name));
        ledger.setNote(note->id, MirrorLedger::NoteFile{plan->name.toUtf8(), plan->group, text});
        ledger.setListed(note->id, listedEntry(*note));
    }
    if (written.size() == ids.size())
        return;
    for (const qint64 id : ids) {
        if (ledger.notes.contains(id))
            continue;
        const Run::Planned &plan = *run.planned.constFind(id);
        ledger.setNote(id, MirrorLedger::NoteFile{plan.name.toUtf8(), plan.group, 0});
    }
}

// Writes the Space and memory folders and the memory index, and records
// them in the ledger; runs on a background thread.
void finishTree(Run &run)
{
    MirrorLedger &ledger = *run.ledger;
    if (const Subfolder sub = openSubfolder(*run.root, projectsName, !ledger.spaces.isEmpty()); !sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
        return;
    } else if (sub.folder) {
        WantedFiles files;
        const QHash<QString, const Project *> owners = spaceFileOwners(ledger);
        for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
            const QByteArray text = renderSpace(ledger, **it);
            files.insert(it.key(), text);
            ledger.spaceFiles.insert(it.key(), MirrorLedger::SpaceFile{(*it)->uuid, MirrorLedger::hashOf(text)});
        }
        if (const Result<void> synced = syncFolder(*sub.folder, files, run.stats); !synced) {
            run.fail(synced.error());
            return;
        }
    }
    if (const Subfolder sub = openSubfolder(*run.root, memoryName, !run.scenes.isEmpty()); !sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
    } else if (sub.folder) {
        const WantedFiles files = sceneFiles(run);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            ledger.sceneFiles.insert(it.key(), MirrorLedger::hashOf(it.value()));
        const QByteArray indexText = memoryIndex(run);
        const WantedFiles index{{memoryIndexName, indexText}};
        ledger.memoryIndex = MirrorLedger::hashOf(indexText);
        if (Result<void> synced = syncFolder(*sub.folder, files, run.stats); !synced)
            run.fail(synced.error());
        else if (synced = writeChanged(*run.root, index, run.stats); !synced)
            run.fail(synced.error());
    }
}

// --- A run after changes ---

// Gives every note the run read, and every note that shares a file name
// with one of them, its file; deletes the files no note holds any more and
// writes those whose name or text changed. Notes the run did not read keep
// theirs: a group is read whole (see syncChanged), so only the names of
// notes read can change.
void followNotes(Run &run)
{
    MirrorLedger &ledger = *run.ledger;
    QHash<qint64, MirrorLedger::NoteFile> before;
    QSet<size_t> groups;
    for (auto it = run.changed.cbegin(); it != run.changed.cend(); ++it) {
        if (const auto old = ledger.notes.constFind(it.key()); old != ledger.notes.cend()) {
            before.insert(it.key(), *old);
            groups.insert(old->group);
        }
        ledger.setNote(it.key(), std::nullopt);
    }
    QMultiHash<size_t, qint64> members;
    QHash<qint64, size_t> groupOf;
    for (auto it = run.changed.cbegin(); it != run.changed.cend(); ++it) {
        if (!it.value())
            continue;
        const size_t group = hashOfName(MarkdownMirror::fileNameFor(*it.value()));
        groupOf.insert(it.key(), group);
        groups.insert(group);
        members.insert(group, it.key());
    }

    // The names of every group touched, from its notes in id order.
    QHash<qint64, QString> nameOf;
    for (const size_t group : std::as_const(groups)) {
        if (ledger.groups.contains(group)) {
            run.stats.failure = u"Markdown mirror: a note's file name is shared with a note not read"_s;
            return;
        }
        QMap<QString, QList<Note>> byName; // groups of one hash but (rarely) two names
        for (const qint64 id : members.values(group)) {
            const Note &note = **run.changed.constFind(id);
            byName[MarkdownMirror::fileNameFor(note)].append(note);
        }
        for (QList<Note> &sameName : byName) {
            std::sort(sameName.begin(), sameName.end(), [](const Note &a, const Note &b) { return a.id < b.id; });
            const QStringList names = MarkdownMirror::fileNamesFor(sameName);
            for (qsizetype i = 0; i < sameName.size(); ++i)
                nameOf.insert(sameName[i].id, names[i]);
        }
    }

    if (!run.notes)
        return;
    QSet<QString> taken;
    for (const QString &name : std::as_const(nameOf))
        taken.insert(name);
    for (const MirrorLedger::NoteFile &old : std::as_const(before)) {
        if (const QString name = QString::fromUtf8(old.name); !taken.contains(name))
            removeKnown(*run.notes, name, run.stats);
    }
    for (auto it = run.changed.cbegin(); it != run.changed.cend(); ++it) {
        const std::optional<MirrorLedger::Listed> oldEntry = ledger.listed.contains(it.key())
                                                                  ? std::optional(ledger.listed.value(it.key()))
                                                                  : std::nullopt;
        const std::optional<MirrorLedger::NoteFile> old =
            before.contains(it.key()) ? std::optional(before.value(it.key())) : std::nullopt;
        std::optional<MirrorLedger::Listed> entry;
        QByteArray newName;
        if (const std::optional<Note> &note = it.value()) {
            const QString name = nameOf.value(it.key());
            const QByteArray bytes = MarkdownMirror::renderNote(*note, spacePathOf(ledger, *note)).toUtf8();
            MirrorLedger::NoteFile file{name.toUtf8(), groupOf.value(it.key()), MirrorLedger::hashOf(bytes)};
            const bool same = old && old->name == file.name && old->text == file.text;
            if (const Result<void> written = writeKnownChanged(*run.notes, name, bytes, same, run.stats); !written) {
                run.fail(written.error());
                return;
            }
            newName = file.name;
            ledger.setNote(it.key(), std::move(file));
            entry = listedEntry(*note);
        }
        // A Space's file changes with what it lists of a note and with the
        // name of the note's file.
        if (oldEntry != entry || (entry && (!old || old->name != newName))) {
            if (oldEntry)
                run.touchedSpaces.insert(oldEntry->space);
            if (entry)
                run.touchedSpaces.insert(entry->space);
        }
        ledger.setListed(it.key(), entry);
    }
}

// Writes the files of the Spaces touched, of Spaces the ledger has no file
// of, and of names that passed to another Space; deletes the files of names
// no Space has any more.
void followSpaces(Run &run)
{
    MirrorLedger &ledger = *run.ledger;
    const Subfolder sub = openSubfolder(*run.root, projectsName, !ledger.spaces.isEmpty());
    if (!sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
        return;
    }
    if (!sub.folder)
        return;
    const QHash<QString, const Project *> owners = spaceFileOwners(ledger);
    removeUnwanted(*sub.folder, ledger.spaceFiles, owners, run.stats);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        const Project &space = **it;
        const auto known = ledger.spaceFiles.constFind(it.key());
        if (known != ledger.spaceFiles.cend() && known->space == space.uuid && !run.touchedSpaces.contains(space.uuid))
            continue;
        const QByteArray text = renderSpace(ledger, space);
        const MirrorLedger::SpaceFile file{space.uuid, MirrorLedger::hashOf(text)};
        const bool same = known != ledger.spaceFiles.cend() && *known == file;
        if (const Result<void> written = writeKnownChanged(*sub.folder, it.key(), text, same, run.stats); !written) {
            run.fail(written.error());
            return;
        }
        ledger.spaceFiles.insert(it.key(), file);
    }
}

// The memory folder from the scenes just read (another process may write
// them too), against what the ledger says its files hold.
void followMemory(Run &run)
{
    MirrorLedger &ledger = *run.ledger;
    const Subfolder sub = openSubfolder(*run.root, memoryName, !run.scenes.isEmpty());
    if (!sub.failure.isEmpty()) {
        run.stats.failure = sub.failure;
        return;
    }
    if (!sub.folder)
        return;
    const WantedFiles files = sceneFiles(run);
    removeUnwanted(*sub.folder, ledger.sceneFiles, files, run.stats);
    const auto write = [&run](const MirrorFolder &folder, const QString &name, const QByteArray &text,
                              std::optional<size_t> known) -> std::optional<size_t> {
        const size_t hash = MirrorLedger::hashOf(text);
        if (const Result<void> written = writeKnownChanged(folder, name, text, known == hash, run.stats); !written) {
            run.fail(written.error());
            return std::nullopt;
        }
        return hash;
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const auto known = ledger.sceneFiles.constFind(it.key());
        const std::optional<size_t> hash = write(
            *sub.folder, it.key(), it.value(), known == ledger.sceneFiles.cend() ? std::nullopt : std::optional(*known));
        if (!hash)
            return;
        ledger.sceneFiles.insert(it.key(), *hash);
    }
    ledger.memoryIndex = write(*run.root, memoryIndexName, memoryIndex(run), ledger.memoryIndex);
}

void followTree(Run &run)
{
    if (!openTree(run))
        return;
    for (const auto &step : {followNotes, followSpaces, followMemory}) {
        step(run);
        if (run.failed())
            return;
    }
}

// --- Reading ---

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

// The memory scenes and their cards: few, read whole by every run.
QCoro::Task<> readMemory(NotesDb &db, Run &run)
{
    run.scenes = co_await MemoryStore::listMemoryScenes(db);
    for (const MemoryScene &scene : run.scenes)
        run.itemsByScene.insert(scene.uuid, co_await MemoryStore::listMemoryItems(db, scene.uuid));
}

// Reads the notes of ids into run.changed, a slice at a time, and then the
// notes that share a file name with one read, before or after its change,
// until every such group is read whole. A note absent from the list reads
// as none.
QCoro::Task<> readChanged(NotesDb &db, Run &run, QList<qint64> ids, int perSlice)
{
    const MirrorLedger &ledger = *run.ledger;
    QSet<qint64> seen;
    QList<qint64> pending;
    const auto want = [&](qint64 id) {
        if (!seen.contains(id)) {
            seen.insert(id);
            pending.append(id);
        }
    };
    const auto wantGroup = [&](size_t group) {
        for (const qint64 id : ledger.groups.values(group))
            want(id);
    };
    for (const qint64 id : ids) {
        want(id);
        if (const auto file = ledger.notes.constFind(id); file != ledger.notes.cend())
            wantGroup(file->group);
    }
    while (!pending.isEmpty()) {
        const QList<qint64> reading = std::exchange(pending, {});
        for (const qint64 id : reading)
            run.changed.insert(id, std::nullopt);
        for (qsizetype start = 0; start < reading.size(); start += perSlice) {
            for (const Note &note : co_await readSlice(db, reading.mid(start, perSlice))) {
                run.changed.insert(note.id, note);
                wantGroup(hashOfName(MarkdownMirror::fileNameFor(note)));
            }
        }
    }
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

QCoro::Task<MirrorStats> MarkdownMirror::syncAll(NotesDb &db)
{
    // Whatever happens, the next run looks at everything again unless this
    // one goes through.
    m_ledger.reset();
    // Logged from here on: what changes while this run reads is followed
    // by the next.
    co_await MirrorChangeLog::start(db);
    const auto run = std::make_shared<Run>();
    run->notesDir = m_dir;
    run->stats.full = true;
    run->ledger = std::make_shared<MirrorLedger>();
    // The time zone the files' dates are written in, read once for the run.
    run->ledger->zone = MirrorLedger::currentZone();
    run->ledger->english = isEnglishShown();
    run->ledger->spaces = co_await db.listProjects(true);
    co_await readMemory(db, *run);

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
    if (run->notes) {
        QCoro::Task<QList<Note>> reading = readSlice(db, slices.value(0));
        for (qsizetype i = 0; i < slices.size(); ++i) {
            const QList<Note> notes = co_await reading;
            const bool more = i + 1 < slices.size();
            if (more)
                reading = readSlice(db, slices[i + 1]);
            auto write = [run, ids = slices[i], notes] { writeNotes(*run, ids, notes); };
            co_await runInBackground(std::move(write));
            if (run->failed()) {
                if (more)
                    co_await reading; // the read under way ends before the run does
                co_return run->stats;
            }
        }
    }
    run->planned.clear();
    auto finish = [run] { finishTree(*run); };
    co_await runInBackground(std::move(finish));
    if (!run->failed())
        m_ledger = run->ledger;
    co_return run->stats;
}

QCoro::Task<MirrorStats> MarkdownMirror::syncChanged(NotesDb &db)
{
    std::shared_ptr<MirrorLedger> ledger = std::exchange(m_ledger, nullptr);
    if (!ledger || ledger->zone != MirrorLedger::currentZone() || ledger->english != isEnglishShown())
        co_return co_await syncAll(db);
    std::optional<MirrorChanges> changes = co_await MirrorChangeLog::take(db);
    if (!changes)
        co_return co_await syncAll(db);

    const auto run = std::make_shared<Run>();
    run->notesDir = m_dir;
    run->ledger = ledger;
    for (const QString &uuid : std::as_const(changes->spaceUuids))
        run->touchedSpaces.insert(uuid);
    if (!changes->spaceUuids.isEmpty()) {
        // A Space renamed, moved or deleted changes the path its notes and
        // those of the Spaces below it show.
        ledger->spaces = co_await db.listProjects(true);
        QHash<QString, QString> paths;
        for (const Project &space : std::as_const(ledger->spaces))
            paths.insert(space.uuid, ProjectTree::pathOf(ledger->spaces, space.uuid));
        QStringList moved;
        for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
            if (ledger->pathBySpace.value(it.key()) != it.value())
                moved.append(it.key());
        }
        for (auto it = ledger->pathBySpace.cbegin(); it != ledger->pathBySpace.cend(); ++it) {
            if (!paths.contains(it.key()))
                moved.append(it.key());
        }
        ledger->pathBySpace = std::move(paths);
        if (!moved.isEmpty())
            changes->noteIds.append(co_await MirrorChangeLog::notesOfSpaces(db, moved));
    }
    // A run after changes holds every note it renders at once: a burst
    // larger than a few slices (a first sync, an import) gets a full check,
    // which holds one slice at a time.
    if (changes->noteIds.size() > qsizetype(maxSlicesFollowed) * m_notesPerSlice)
        co_return co_await syncAll(db);
    co_await readMemory(db, *run);
    co_await readChanged(db, *run, std::move(changes->noteIds), m_notesPerSlice);

    auto follow = [run] { followTree(*run); };
    co_await runInBackground(std::move(follow));
    if (!run->failed())
        m_ledger = ledger;
    co_return run->stats;
}
