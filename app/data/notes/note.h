#pragma once

#include "app/common/result.h"
#include "app/data/notes/lazy_note_doc.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class EcmaRegex;

// Stored by name; any unknown name falls back to the first value.
enum class NoteKind { Memo, Doc, Mindmap };
enum class DocFormat { Markdown, Paper };
enum class MemoStatus { Active, Done };

// "memo", "doc", "mindmap"
QString noteKindName(NoteKind kind);
// The kind named name; memo for any other text.
NoteKind noteKindFromName(const QString &name);
// "markdown", "paper"
QString docFormatName(DocFormat format);
// paper for "paper", else markdown.
DocFormat docFormatFromName(const QString &name);
// "active", "done"
QString memoStatusName(MemoStatus status);
// done for "done", else active.
MemoStatus memoStatusFromName(const QString &name);

// One row of table notes as read. Times are milliseconds since 1970. Text
// fields that the row leaves empty (NULL) are empty strings.
struct Note {
    qint64 id = 0; // local row id; never synchronised
    QString uuid{};
    NoteKind kind = NoteKind::Memo;
    DocFormat docFormat = DocFormat::Markdown;
    MemoStatus memoStatus = MemoStatus::Active;
    QString title{};
    QString text{}; // plain text; a memo's carries list markers
    QString excerpt{};
    LazyNoteDoc doc{}; // worked out when first read (see fromRow)
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool pinned = false;
    QString audio{}; // file name in the audio folder, or empty
    qint64 durationMs = 0;
    QStringList tags{};
    std::optional<qint64> deletedAt{}; // none = live, > 0 = in the trash, 0 = purged
    QString content{};                 // Markdown of a document or mind map
    QString projectUuid{};             // the Space, or empty
    QString sourcePath{};              // linked local Markdown file, or empty

    // A document imported from a PDF: kind doc and format paper, or tagged "PDF".
    bool isPaper() const;
    bool isLinkedLocal() const { return !sourcePath.isEmpty(); }

    // The title of a note's text (with list markers): its first line that
    // has content once a "☐"/"☑"/"•" marker, a "12. " number and its tags
    // are taken off (the tags stay when nothing else is left), cut to 60
    // characters. Empty when no line has content.
    static QString titleOf(const QString &text);
    // text cut to at most n characters; a character outside the basic plane
    // counts as one and is never split.
    static QString cut(const QString &text, qsizetype n);
    // text with white-space runs collapsed to one space, trimmed, cut to 160.
    static QString excerptOf(const QString &text);
    // The names of the "#tag"s in text, each once, in order of first use. A
    // tag ends at white space, "#" or , . ! ? (ASCII or full-width) or "、".
    static QStringList parseTags(const QString &text);
    // The tag words of a text ("#" and a word), the ones parseTags reads.
    static const EcmaRegex &tagPattern();
    // ms in local time as "2024-03-07 09:05".
    static QString formatTime(qint64 ms);
    // ms rounded to whole seconds as minutes:seconds, "02:05" or "125:00".
    static QString formatDuration(qint64 ms);

    // Converts a document's or mind map's Markdown into blocks.
    using MarkdownToDoc = std::function<NoteDoc(const QString &markdown)>;

    // The note of a notes row (keys are the column names; SQL NULL is an
    // invalid or null QVariant) with its tag names as the note_tags query
    // returned them. A doc or mind map with content takes its blocks from
    // markdownToDoc(content); any other note from its doc column, else from
    // its legacy text. The blocks are worked out when doc is first read, so
    // notes that are only listed never convert or decode them (and
    // markdownToDoc runs on the thread that reads doc). Fails when text is
    // not a string or created_at or updated_at is not an integer.
    static Result<Note> fromRow(const QVariantMap &row, const QStringList &tags, const MarkdownToDoc &markdownToDoc);
};
