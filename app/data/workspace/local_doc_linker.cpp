// Scanning a workspace folder for Markdown files, reconciling linked notes
// with their files, and writing a note back to its file.
//
// The paths come from the database, which the agents' MCP script writes
// too, and a Space's workspace folder may arrive from a peer, so neither is
// trusted: a file is read only when its path resolves (symbolic links
// included) to a place inside the workspace folder of the note's Space, and
// written only when, besides, the user confirmed that folder on this device
// and the file is an existing regular Markdown file reached without a link
// (WorkspaceFile). File work is synchronous and small (one Markdown file at
// a time).
//
// Which side of a differing pair wins is told first by what the two last
// agreed on (LinkedDocMarks): a file that still holds that text did not
// change, whatever its modification time says (it was last written by this
// device, later than a peer's version that arrives), and a note that still
// holds it did not change either. Only when that tells nothing (no mark, or
// both changed) does the side changed last win.

#include "app/data/workspace/local_doc_linker.h"

#include "app/common/atomic_file.h"
#include "app/common/log_categories.h"
#include "app/common/trim_text.h"
#include "app/data/workspace/confirmed_folders.h"
#include "app/data/workspace/linked_doc_marks.h"
#include "app/data/store/notes_db.h"
#include "app/data/workspace/workspace_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Dependency, build and tool folders: big, generated, never notes.
const QSet<QString> &skippedFolderNames()
{
    static const QSet<QString> names = {
        u"node_modules"_s, u"build"_s,       u"dist"_s, u"target"_s, u"Pods"_s,
        u"DerivedData"_s,  u"__pycache__"_s, u"venv"_s, u"vendor"_s,
    };
    return names;
}

// Depth-first, each folder in the order the file system lists it; links are
// neither followed nor collected, so the walk never leaves the folder.
void _walk(const QString &folder, const QString &relative, int depth, QList<LocalMdEntry> &found)
{
    if (depth > LocalDocLinker::maxScanDepth || found.size() >= LocalDocLinker::maxScanEntries)
        return;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        if (found.size() >= LocalDocLinker::maxScanEntries)
            return;
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        const QString name = info.fileName();
        if (name.startsWith(u'.') || info.isSymLink())
            continue;
        const QString relativePath = relative.isEmpty() ? name : relative + u'/' + name;
        if (info.isDir()) {
            if (!skippedFolderNames().contains(name))
                _walk(path, relativePath, depth + 1, found);
        } else if (info.isFile() && WorkspaceFile::isMarkdownName(name)) {
            const QFileInfo current(path);
            if (!current.exists())
                continue;
            found.append(LocalMdEntry{path, QDir::toNativeSeparators(relativePath), current.size()});
        }
    }
}

// Files directly in the folder first, then by relative path ignoring case,
// compared code unit by code unit.
bool _scanOrder(const LocalMdEntry &a, const LocalMdEntry &b)
{
    const bool aNested = a.relativePath.contains(QDir::separator());
    const bool bNested = b.relativePath.contains(QDir::separator());
    if (aNested != bNested)
        return !aNested;
    const QString x = a.relativePath.toLower();
    const QString y = b.relativePath.toLower();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
}

QList<LocalMdEntry> _scan(const QString &folder)
{
    QList<LocalMdEntry> found;
    if (!QFileInfo(folder).isDir())
        return found;
    _walk(QDir(folder).absolutePath(), QString(), 0, found);
    std::stable_sort(found.begin(), found.end(), _scanOrder);
    return found;
}

struct FileText {
    QString text;
    std::optional<LocalLinkProblem> problem;
};

// The bytes decoded as strict UTF-8: a file with any invalid byte is
// refused rather than read with replacement characters, so that it is never
// written back damaged. A leading byte-order mark is kept as U+FEFF.
std::optional<QString> _decodeUtf8(const QByteArray &bytes, const QString &path)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        qCWarning(lcData).noquote() << "Linked file is not valid UTF-8, left alone:" << path;
        return std::nullopt;
    }
    return text;
}

FileText _readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcData).noquote() << "Cannot read linked file" << path << file.errorString();
        return {QString(), LocalLinkProblem::Unreadable};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcData).noquote() << "Cannot read linked file" << path << file.errorString();
        return {QString(), LocalLinkProblem::Unreadable};
    }
    std::optional<QString> text = _decodeUtf8(bytes, path);
    if (!text)
        return {QString(), LocalLinkProblem::NotUtf8};
    return {std::move(*text), std::nullopt};
}

// Where path really leads when that lies inside folder, with every symbolic
// link on the way resolved; nothing otherwise. The path must be absolute and
// clean ("." and ".." parts are refused, not interpreted). The file itself
// and folders leading to it may be missing (a write creates them), but an
// existing link that leads nowhere is refused, since a write would follow it.
std::optional<QString> _insideFolder(const QString &path, const QString &folder)
{
    const QString trimmedFolder = trimText(folder);
    if (trimmedFolder.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return std::nullopt;
    const QString root = QFileInfo(trimmedFolder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;

    QString existing = path;
    QStringList missing;
    for (QFileInfo info(existing); !info.exists() && !info.isSymLink(); info = QFileInfo(existing)) {
        const QString parent = info.path();
        if (parent == existing)
            return std::nullopt;
        missing.prepend(info.fileName());
        existing = parent;
    }
    QString target = QFileInfo(existing).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    for (const QString &part : missing)
        target += u'/' + part;

    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (!target.startsWith(prefix) || target.size() == prefix.size())
        return std::nullopt;
    return target;
}

auto _workspaceQuery()
{
    return [](SqliteConnection &db) {
        return db.rawQuery(u"SELECT uuid, workspace_path FROM projects "
                           "WHERE workspace_path IS NOT NULL AND workspace_path != ''"_s);
    };
}

// A Space's workspace folder and whether linked files may be written into it.
struct Workspace {
    QString folder{};
    bool writable = false;
};

// Space uuid -> workspace, for every Space that names a folder (in the
// trash too: its notes stay live and linked).
QHash<QString, Workspace> _workspacesOf(const SqlRows &rows)
{
    QHash<QString, Workspace> workspaces;
    for (const SqlRow &row : rows) {
        const QString folder = row.value(u"workspace_path"_s).toString();
        workspaces.insert(row.value(u"uuid"_s).toString(), Workspace{folder, ConfirmedFolders::contains(folder)});
    }
    return workspaces;
}

QCoro::Task<QHash<QString, Workspace>> _workspaceFolders(NotesDb &db)
{
    auto job = _workspaceQuery();
    const SqlRows rows = co_await db.run(std::move(job));
    co_return _workspacesOf(rows);
}

bool _writeBack(const QString &path, const QString &text)
{
    if (trimText(path).isEmpty())
        return false;
    if (QFileInfo::exists(path)) {
        const FileText current = _readUtf8(path);
        if (current.problem || current.text == text)
            return false;
    }
    const Result<void> written = writeFileAtomically(path, text.toUtf8(), ParentFolders::Create);
    if (!written)
        qCWarning(lcData).noquote() << written.error().message;
    return written.ok();
}

void _warnOutside(const Note &note)
{
    qCWarning(lcData).noquote() << "Linked file of note" << note.id
                                << "lies outside its Space's workspace folder, left alone:" << note.sourcePath;
}

struct WriteBack {
    bool written = false;
    std::optional<LocalLinkProblem> problem{};
};

// Writes text over the note's linked file when its folder is confirmed and
// the file is an existing regular Markdown file inside it that holds valid
// UTF-8 other than text.
WriteBack _writeLinked(const Note &note, const Workspace &workspace, const QString &text)
{
    if (!workspace.writable) {
        qCInfo(lcData).noquote() << "Linked file of note" << note.id
                                 << "not written: its workspace folder is not confirmed on this device:"
                                 << workspace.folder;
        return {false, LocalLinkProblem::FolderNotConfirmed};
    }
    std::optional<WorkspaceFile> file = WorkspaceFile::open(workspace.folder, note.sourcePath);
    if (!file)
        return {false, LocalLinkProblem::WriteRefused};
    const std::optional<QString> current = _decodeUtf8(file->bytes(), note.sourcePath);
    if (!current)
        return {false, LocalLinkProblem::NotUtf8};
    if (*current == text)
        return {};
    if (const Result<void> replaced = file->replace(text.toUtf8()); !replaced) {
        qCWarning(lcData).noquote() << replaced.error().message;
        return {false, LocalLinkProblem::WriteFailed};
    }
    return {true, std::nullopt};
}

// What reconciling one note with its file asks for.
struct Step {
    std::optional<QString> fileWins{}; // the file's text, for the note
    std::optional<LocalLinkProblem> problem{};
    bool agreed = false; // the file holds the note's text
};

// Whether the file's text replaces the note's, the two being different.
// mark is the hash of the text both last held, when known: the side still
// holding it did not change, so the other one wins. Without a mark, or when
// both changed, the side changed last wins and a tie goes to the note.
bool _fileWins(const QString &fileText, qint64 fileModifiedMs, const Note &note, const std::optional<QString> &mark)
{
    if (mark) {
        const bool fileChanged = LinkedDocMarks::hashOf(fileText) != *mark;
        const bool noteChanged = LinkedDocMarks::hashOf(note.content) != *mark;
        if (fileChanged != noteChanged)
            return fileChanged;
    }
    return note.updatedAt < fileModifiedMs;
}

// Reads the note's file and, when the note wins, writes the note's Markdown
// into it. Saving the note is left to the caller.
Step _reconcileFile(const Note &note, const Workspace &workspace, const std::optional<QString> &mark)
{
    if (!QFileInfo::exists(note.sourcePath))
        return {};
    const std::optional<QString> file = _insideFolder(note.sourcePath, workspace.folder);
    if (!file) {
        _warnOutside(note);
        return {std::nullopt, LocalLinkProblem::OutsideWorkspace};
    }
    const FileText read = _readUtf8(*file);
    if (read.problem)
        return {std::nullopt, read.problem};
    const QDateTime modified = QFileInfo(*file).lastModified();
    if (!modified.isValid())
        return {std::nullopt, LocalLinkProblem::Unreadable};

    if (read.text == note.content)
        return {std::nullopt, std::nullopt, true};
    if (_fileWins(read.text, modified.toMSecsSinceEpoch(), note, mark))
        return {read.text, std::nullopt};
    const std::optional<LocalLinkProblem> problem = _writeLinked(note, workspace, note.content).problem;
    return {std::nullopt, problem, !problem};
}

LinkedDocMark _markOf(const Note &note, const QString &text)
{
    return LinkedDocMark{note.uuid, note.sourcePath, LinkedDocMarks::hashOf(text)};
}

// The marks of what linked notes and their files last agreed on; none when
// they cannot be read, which leaves the reconciliation to the times.
QCoro::Task<QHash<QString, QString>> _currentMarks(NotesDb &db)
{
    try {
        co_return co_await LinkedDocMarks::current(db);
    } catch (const std::exception &error) {
        qCWarning(lcData).noquote() << "Cannot read what linked documents last agreed on:" << error.what();
        co_return {};
    }
}

// Stores the marks; a failure only leaves the next reconciliation less to
// go on.
QCoro::Task<> _recordMarks(NotesDb &db, QList<LinkedDocMark> marks)
{
    try {
        co_await LinkedDocMarks::record(db, std::move(marks));
    } catch (const std::exception &error) {
        qCWarning(lcData).noquote() << "Cannot record what linked documents agree on:" << error.what();
    }
}

LocalLinkSkip _skip(const Note &note, LocalLinkProblem problem)
{
    return LocalLinkSkip{note.id, note.sourcePath, problem};
}

} // namespace

QCoro::Task<QList<LocalMdEntry>> LocalDocLinker::scanWorkspaceMarkdown(QString folder)
{
    co_return _scan(folder);
}

QCoro::Task<LocalLinkSyncResult> LocalDocLinker::syncLinkedDocs(NotesDb &db, QString projectUuid)
{
    LocalLinkSyncResult result;
    QList<Note> notes;
    QHash<QString, Workspace> workspaces;
    try {
        std::optional<QString> space;
        if (!projectUuid.isEmpty())
            space = projectUuid;
        notes = co_await db.linkedLocalDocs(space);
        if (notes.isEmpty())
            co_return result;
        workspaces = co_await _workspaceFolders(db);
    } catch (const std::exception &error) {
        qCWarning(lcData).noquote() << "Cannot list linked documents:" << error.what();
        co_return result;
    }

    const QHash<QString, QString> marks = co_await _currentMarks(db);
    QList<LinkedDocMark> agreed;
    for (const Note &note : notes) {
        const std::optional<QString> mark =
            marks.contains(note.uuid) ? std::optional<QString>(marks.value(note.uuid)) : std::nullopt;
        const Step step = _reconcileFile(note, workspaces.value(note.projectUuid), mark);
        if (step.problem)
            result.skipped.append(_skip(note, *step.problem));
        if (step.agreed && mark != LinkedDocMarks::hashOf(note.content))
            agreed.append(_markOf(note, note.content));
        if (!step.fileWins)
            continue;
        try {
            co_await db.saveMarkdown(note.id, *step.fileWins, NoteKind::Doc);
            agreed.append(_markOf(note, *step.fileWins));
        } catch (const std::exception &error) {
            qCWarning(lcData).noquote() << "Cannot save note" << note.id << "from its linked file:" << error.what();
            result.skipped.append(_skip(note, LocalLinkProblem::SaveFailed));
        }
    }
    co_await _recordMarks(db, std::move(agreed));
    co_return result;
}

QCoro::Task<bool> LocalDocLinker::writeBackToLocal(QString path, QString text)
{
    co_return _writeBack(path, text);
}

QCoro::Task<bool> LocalDocLinker::writeBackLinkedDoc(NotesDb &db, Note note, QString text)
{
    if (trimText(note.sourcePath).isEmpty())
        co_return false;
    QHash<QString, Workspace> workspaces;
    try {
        workspaces = co_await _workspaceFolders(db);
    } catch (const std::exception &error) {
        qCWarning(lcData).noquote() << "Cannot read the workspace folders:" << error.what();
        co_return false;
    }
    const Workspace workspace = workspaces.value(note.projectUuid);
    if (!_insideFolder(note.sourcePath, workspace.folder)) {
        _warnOutside(note);
        co_return false;
    }
    const WriteBack written = _writeLinked(note, workspace, text);
    if (!written.problem) {
        QList<LinkedDocMark> agreed{_markOf(note, text)};
        co_await _recordMarks(db, std::move(agreed));
    }
    co_return written.written;
}
