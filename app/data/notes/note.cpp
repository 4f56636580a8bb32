/*
 * Builds Note values from database rows and derives a note's title, excerpt, tags and time labels
 * from its text. Reading a row goes through fromRow, which turns the row down before filling
 * anything in when a required column is unusable, and then leaves the blocks as a deferred
 * conversion. Kinds, formats and statuses are stored as names, and the functions that read those
 * names fall back instead of failing. titleOf and parseTags share one tag pattern, so what is
 * taken out of a title is what counts as a tag.
 */
#include "app/data/notes/note.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "app/common/tr.h"
#include "app/data/store/row_values.h"

#include <QDateTime>

namespace {

// The patterns passed in start with "^", so a match begins at index 0 and its end is the length to
// drop. An unanchored pattern would lose the text in front of the match as well.
QString _removeLeading(const EcmaRegex &re, const QString &line)
{
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? line.sliced(m.capturedEnd(0)) : line;
}

QString _twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The real number 1.0 counts as set just like the integer 1, so a flag stored as floating point
// still reads as true.
bool _holdsOne(const QVariant &value)
{
    if (const auto integer = RowValues::integer(value))
        return *integer == 1;
    return value.typeId() == QMetaType::Double && value.toDouble() == 1.0;
}

Error _unreadable(const QVariantMap &row, const QString &column)
{
    const QString id = RowValues::text(row, QStringLiteral("id"));
    return Error{QStringLiteral("bad-row"),
                 trPair(QStringLiteral("无法读取笔记 %1：%2 缺失或类型不对").arg(id, column),
                        QStringLiteral("Cannot read note %1: %2 is missing or of the wrong type").arg(id, column))};
}

} // namespace

QString noteKindName(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Doc:
        return QStringLiteral("doc");
    case NoteKind::Mindmap:
        return QStringLiteral("mindmap");
    // Memo shares the default arm, so a value outside the enum is also written as "memo", in step
    // with what noteKindFromName gives for unknown text.
    default:
        return QStringLiteral("memo");
    }
}

NoteKind noteKindFromName(const QString &name)
{
    // The comparison is exact and case-sensitive: "Doc" reads as a memo.
    if (name == u"doc")
        return NoteKind::Doc;
    if (name == u"mindmap")
        return NoteKind::Mindmap;
    return NoteKind::Memo;
}

QString docFormatName(DocFormat format)
{
    return format == DocFormat::Paper ? QStringLiteral("paper") : QStringLiteral("markdown");
}

DocFormat docFormatFromName(const QString &name)
{
    return name == u"paper" ? DocFormat::Paper : DocFormat::Markdown;
}

QString memoStatusName(MemoStatus status)
{
    return status == MemoStatus::Done ? QStringLiteral("done") : QStringLiteral("active");
}

MemoStatus memoStatusFromName(const QString &name)
{
    return name == u"done" ? MemoStatus::Done : MemoStatus::Active;
}

bool Note::isPaper() const
{
    // The tag must be exactly "PDF"; a document tagged "pdf" is not a paper by this test.
    return kind == NoteKind::Doc && (docFormat == DocFormat::Paper || tags.contains(QStringLiteral("PDF")));
}

QString Note::titleOf(const QString &text)
{
    static const EcmaRegex markerRe(QStringLiteral("^(☐|☑|•)\\s*"));
    static const EcmaRegex numberRe(QStringLiteral("^\\d+\\.\\s+"));

    for (const QString &rawLine : text.split(u'\n')) {
        if (trimText(rawLine).isEmpty())
            continue;
        // The list marker goes first and the number second, so "☐ 12. Buy milk" becomes "Buy
        // milk". Each is taken off once.
        const QString line = trimText(_removeLeading(numberRe, _removeLeading(markerRe, trimText(rawLine))));
        // A line holding just a marker, such as "☐", is empty by now, and the search moves on to
        // the next line.
        if (line.isEmpty())
            continue;
        // A line of nothing but tags keeps them rather than giving no title.
        const QString withoutTags =
            trimText(Note::tagPattern().replaceAll(line, [](const QRegularExpressionMatch &) { return QString(); }));
        return cut(withoutTags.isEmpty() ? line : withoutTags, 60);
    }
    return QString();
}

QString Note::cut(const QString &text, qsizetype n)
{
    // A character takes one or two UTF-16 units, so a text of at most n units cannot hold more
    // than n characters.
    if (n >= text.size())
        return text;
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < n && end < text.size(); ++taken) {
        // A high surrogate followed by a low one advances end by two units but uses up one of the
        // n characters. A surrogate without its partner counts as a character of its own.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.first(end);
}

QString Note::excerptOf(const QString &text)
{
    static const EcmaRegex spaceRe(QStringLiteral("\\s+"));
    // White space is collapsed before cutting, so long runs of blanks or line breaks do not use up
    // the 160 characters.
    const QString collapsed =
        spaceRe.replaceAll(text, [](const QRegularExpressionMatch &) { return QStringLiteral(" "); });
    return cut(trimText(collapsed), 160);
}

QStringList Note::parseTags(const QString &text)
{
    QStringList tags;
    for (const QRegularExpressionMatch &m : Note::tagPattern().globalMatch(text)) {
        const QString name = m.captured(1);
        if (!tags.contains(name))
            tags.append(name);
    }
    return tags;
}

QString Note::formatTime(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    return QString::number(date.year()) + u'-' + _twoDigits(date.month()) + u'-' + _twoDigits(date.day()) + u' ' +
           _twoDigits(time.hour()) + u':' + _twoDigits(time.minute());
}

// 125400 ms gives (125400 + 500) / 1000 = 125 seconds, then 125 / 60 = 2 and 125 % 60 = 5, shown
// as "02:05". Minutes are not carried into hours.
QString Note::formatDuration(qint64 ms)
{
    // Halves round away from zero.
    const qint64 s = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
    const qint64 seconds = ((s % 60) + 60) % 60;
    return _twoDigits(s / 60) + u':' + _twoDigits(seconds);
}

Result<Note> Note::fromRow(const QVariantMap &row, const QStringList &tags, const MarkdownToDoc &markdownToDoc)
{
    const QVariant text = row.value(QStringLiteral("text"));
    // The type is checked rather than converted, so a number in this column fails the row instead
    // of turning into digits.
    if (RowValues::isAbsent(text) || text.typeId() != QMetaType::QString)
        return _unreadable(row, QStringLiteral("text"));
    const auto createdAt = RowValues::integer(row.value(QStringLiteral("created_at")));
    if (!createdAt)
        return _unreadable(row, QStringLiteral("created_at"));
    const auto updatedAt = RowValues::integer(row.value(QStringLiteral("updated_at")));
    if (!updatedAt)
        return _unreadable(row, QStringLiteral("updated_at"));

    Note note;
    // Unlike the three columns above, an unreadable id does not fail the row; it reads as 0.
    note.id = RowValues::integer(row.value(QStringLiteral("id"))).value_or(0);
    note.uuid = RowValues::text(row, QStringLiteral("uuid"));
    note.kind = noteKindFromName(RowValues::text(row, QStringLiteral("kind")));
    note.docFormat = docFormatFromName(RowValues::text(row, QStringLiteral("doc_format")));
    note.memoStatus = memoStatusFromName(RowValues::text(row, QStringLiteral("memo_status")));
    note.title = RowValues::text(row, QStringLiteral("title"));
    note.text = text.toString();
    note.excerpt = RowValues::text(row, QStringLiteral("excerpt"));
    note.content = RowValues::text(row, QStringLiteral("content"));
    note.createdAt = *createdAt;
    note.updatedAt = *updatedAt;
    note.pinned = _holdsOne(row.value(QStringLiteral("pinned")));
    note.audio = RowValues::text(row, QStringLiteral("audio"));
    const QVariant duration = row.value(QStringLiteral("duration_ms"));
    note.durationMs = RowValues::isAbsent(duration) ? 0 : duration.toLongLong();
    note.tags = tags;
    // A stored 0 has to stay distinct from NULL: no value means the note is live, while 0 means it
    // was purged.
    if (const QVariant deleted = row.value(QStringLiteral("deleted_at")); !RowValues::isAbsent(deleted))
        note.deletedAt = deleted.toLongLong();
    note.projectUuid = RowValues::text(row, QStringLiteral("project_uuid"));
    note.sourcePath = RowValues::text(row, QStringLiteral("source_path"));

    const bool markdownNote = note.kind == NoteKind::Doc || note.kind == NoteKind::Mindmap;
    // An empty converter is allowed; the note then takes its blocks from the doc column like a
    // memo, as it does when content is empty.
    if (markdownNote && !note.content.isEmpty() && markdownToDoc) {
        // This may run long after fromRow has returned, so the lambda holds its own copies of the
        // Markdown and the converter, not references to note or row.
        note.doc = LazyNoteDoc::later([markdown = note.content, markdownToDoc] { return markdownToDoc(markdown); });
    } else {
        // Decoding is put off too. When the stored blocks do not decode, they are rebuilt from the
        // plain text captured beside them.
        note.doc = LazyNoteDoc::later([stored = RowValues::text(row, QStringLiteral("doc")), text = note.text] {
            std::optional<NoteDoc> doc = NoteDoc::decode(stored);
            return doc ? std::move(*doc) : NoteDoc::fromLegacy(text);
        });
    }
    return note;
}

const EcmaRegex &Note::tagPattern()
{
    // Group 1 is the name without its "#". Since "#" cannot be part of a name, "#a#b" holds two
    // tags, and a Markdown heading such as "# Trip" holds none because a space follows the sign.
    static const EcmaRegex re(QStringLiteral("#([^\\s#，。！？、,.!?]+)"));
    return re;
}
