// The Markdown mirror's file names and file texts (pure functions).

#include "app/common/char_classes.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/store/ids.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/mirror/markdown_mirror.h"
#include "app/data/memory/memory_context_renderer.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Characters that cannot stand in a file name on some system, and control
// characters and line breaks, which no file name should hold.
bool _isReplacedInName(QChar c)
{
    if (isControlChar(c) || isLineBreakChar(c))
        return true;
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

// The name part of a title: bidi controls go (so a name shows its
// characters in the order they are stored), runs of replaced characters
// become a space, runs of white space one "-", dashes at both ends go, and
// the result is "untitled" when empty or cut to 40 code points. An unpaired
// surrogate becomes U+FFFD, so the name reads back from the folder as
// written.
QString _sanitizeTitle(const QString &title)
{
    QString spaced;
    spaced.reserve(title.size());
    bool inReplacedRun = false;
    for (qsizetype i = 0; i < title.size(); ++i) {
        QChar c = title.at(i);
        if (isBidiControl(c))
            continue;
        if (_isReplacedInName(c)) {
            if (!inReplacedRun)
                spaced += u' ';
            inReplacedRun = true;
            continue;
        }
        inReplacedRun = false;
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            spaced += c;
            spaced += title.at(++i);
            continue;
        }
        if (c.isSurrogate())
            c = QChar::ReplacementCharacter;
        spaced += c;
    }

    QString dashed;
    dashed.reserve(spaced.size());
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        if (!isPatternSpace(spaced.at(i))) {
            dashed += spaced.at(i);
            continue;
        }
        dashed += u'-';
        while (i + 1 < spaced.size() && isPatternSpace(spaced.at(i + 1)))
            ++i;
    }

    qsizetype start = 0;
    qsizetype end = dashed.size();
    while (start < end && dashed.at(start) == u'-')
        ++start;
    while (end > start && dashed.at(end - 1) == u'-')
        --end;
    const QString name = dashed.sliced(start, end - start);
    if (name.isEmpty())
        return u"untitled"_s;

    constexpr int maxCodePoints = 40;
    qsizetype cut = 0;
    for (int points = 0; cut < name.size() && points < maxCodePoints; ++points)
        cut += name.at(cut).isHighSurrogate() ? 2 : 1;
    return name.first(cut);
}

bool _isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The first limit hex digits of a uuid (all without a limit); anything
// else a peer may have put in it is dropped.
QString _uuidHex(const QString &uuid, qsizetype limit = -1)
{
    QString digits;
    for (const QChar c : uuid) {
        if (digits.size() == limit)
            break;
        if (_isHexDigit(c))
            digits += c;
    }
    return digits;
}

QString _uuid8(const QString &uuid)
{
    return _uuidHex(uuid, 8);
}

// A slug that can stand as a file name as it is: 1 to 100 ASCII letters,
// digits, "-" and "_".
bool _isSafeSlug(const QString &slug)
{
    constexpr qsizetype maxLength = 100;
    return !slug.isEmpty() && slug.size() <= maxLength && std::all_of(slug.begin(), slug.end(), isAsciiNameChar);
}

// The latest time the C library converts for every zone: the last moment of
// the year 9999.
constexpr qint64 lastPlainMs = 253402300799999;

// Local time as QDateTime gives it: "2025-03-07T09:05:00.000", or with
// withTime false "2025-03-07". QDateTime asks the C library to read the time
// zone again at every conversion (a look at the zone file each time), which
// over a run of 100,000 notes is seconds; here the zone is the one the
// library last read (MarkdownMirror::syncAll has it read once per run).
// Times before 1970 or past the year 9999 go through QDateTime.
QString _localText(qint64 ms, bool withTime)
{
    const time_t seconds = time_t(ms / 1000);
    tm parts{};
    if (ms < 0 || ms > lastPlainMs || !localtime_r(&seconds, &parts)) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(withTime ? u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s
                                                                    : u"yyyy-MM-dd"_s);
    }
    char text[32];
    const int length =
        withTime ? std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900,
                                 parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                                 int(ms % 1000))
                 : std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                                 parts.tm_mday);
    return QString::fromLatin1(text, length);
}

QString _localTime(qint64 ms)
{
    return _localText(ms, true);
}

QString _yamlEscape(const QString &text)
{
    return MemoryContextRenderer::yamlEscape(text);
}

void _line(QString &out, const QString &text)
{
    out += text;
    out += u'\n';
}

// "key: uuid", only for a well-formed uuid: what a peer sent may hold a line
// break that would start a key of its own.
void _uuidLine(QString &out, const QString &key, const QString &uuid)
{
    if (isWellFormedUuid(uuid))
        _line(out, key + u": "_s + uuid);
}

// Creation date and title: what every name of the note starts with.
QString _noteStem(const Note &note)
{
    return _localText(note.createdAt, false) + u'-' + _sanitizeTitle(note.title);
}

} // namespace

QString MarkdownMirror::fileNameFor(const Note &note)
{
    return _noteStem(note) + u'-' + _uuid8(note.uuid) + u".md"_s;
}

// A name's last "-" part tells the three forms apart: a uuid8 is at most 8
// hex digits, all of them more, and "n" and a row id is no hex at all. So
// two names are equal only in one form, and then only for notes of one
// group (same stem and uuid8), which the group tells apart itself.
QStringList MarkdownMirror::fileNamesFor(const QList<Note> &sameName)
{
    QStringList names;
    QSet<QString> hexUsed;
    for (const Note &note : sameName) {
        if (names.isEmpty()) {
            names.append(fileNameFor(note));
            continue;
        }
        const QString hex = _uuidHex(note.uuid);
        QString name = _noteStem(note) + u'-' + hex;
        if (hex.size() <= 8 || hexUsed.contains(hex))
            name += u"-n"_s + QString::number(note.id);
        hexUsed.insert(hex);
        names.append(name + u".md"_s);
    }
    return names;
}

QString MarkdownMirror::fileNameForProject(const Project &space)
{
    return _sanitizeTitle(space.name) + u'-' + _uuid8(space.uuid) + u".md"_s;
}

QString MarkdownMirror::fileNameForScene(const MemoryScene &scene)
{
    const QString stem = _isSafeSlug(scene.slug) ? scene.slug : u"scene-"_s + _uuid8(scene.uuid);
    return stem + u".md"_s;
}

QString MarkdownMirror::renderNote(const Note &note, const std::optional<QString> &spacePath)
{
    QStringList tags;
    for (const QString &tag : note.tags)
        tags.append(_yamlEscape(tag));

    QString out;
    _line(out, u"---"_s);
    _uuidLine(out, u"uuid"_s, note.uuid);
    _line(out, u"kind: "_s + noteKindName(note.kind));
    _line(out, u"title: "_s + _yamlEscape(note.title));
    _line(out, u"tags: ["_s + tags.join(u", "_s) + u']');
    _line(out, u"pinned: "_s + (note.pinned ? u"true"_s : u"false"_s));
    if (note.kind == NoteKind::Memo && note.memoStatus == MemoStatus::Done)
        _line(out, u"memo_status: done"_s);
    if (!note.projectUuid.isEmpty()) {
        _uuidLine(out, u"project_uuid"_s, note.projectUuid);
        if (spacePath && !spacePath->isEmpty())
            _line(out, u"project: "_s + _yamlEscape(*spacePath));
    }
    _line(out, u"created_at: "_s + _localTime(note.createdAt));
    _line(out, u"updated_at: "_s + _localTime(note.updatedAt));
    _line(out, u"---"_s);
    _line(out, QString());

    const bool ownMarkdown = note.kind != NoteKind::Memo && !note.content.isEmpty();
    _line(out, trimEnd(ownMarkdown ? note.content : docToMarkdown(note.doc)));
    return out;
}

QString MarkdownMirror::renderProject(const Project &space, const QList<Note> &notes, const QStringList &fileNames)
{
    QString out;
    _line(out, u"---"_s);
    _uuidLine(out, u"uuid"_s, space.uuid);
    _line(out, u"name: "_s + _yamlEscape(space.name));
    _line(out, u"status: "_s + projectStatusName(space.status));
    _uuidLine(out, u"parent_uuid"_s, space.parentUuid);
    _uuidLine(out, u"main_doc_uuid"_s, space.mainDocUuid);
    if (!space.workspacePath.isEmpty())
        _line(out, u"workspace_path: "_s + _yamlEscape(space.workspacePath));
    _line(out, u"created_at: "_s + _localTime(space.createdAt));
    _line(out, u"updated_at: "_s + _localTime(space.updatedAt));
    _line(out, u"---"_s);
    _line(out, QString());
    _line(out, u"# "_s + space.name);
    if (!space.brief.isEmpty()) {
        _line(out, QString());
        _line(out, space.brief);
    }
    _line(out, QString());
    const QString count = QString::number(notes.size());
    _line(out, trPair(u"## 关联笔记 ("_s, u"## Linked Notes ("_s) + count + u')');
    _line(out, QString());
    if (notes.isEmpty()) {
        _line(out, trPair(u"（暂无笔记）"_s, u"(No notes yet)"_s));
        return out;
    }
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Note &note = notes[i];
        const QString main = !space.mainDocUuid.isEmpty() && note.uuid == space.mainDocUuid
                                 ? trPair(u"[主文档] "_s, u"[Main] "_s)
                                 : QString();
        const QString title = note.title.isEmpty() ? trPair(u"（未命名）"_s, u"(Untitled)"_s) : note.title;
        _line(out, u"- "_s + main + u'[' + title + u"](../notes/"_s + (i < fileNames.size() ? fileNames[i] : fileNameFor(note)) +
                       u") (`"_s +
                       noteKindName(note.kind) + u"`)"_s);
    }
    return out;
}
