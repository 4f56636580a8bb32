/*
 * Builds the column maps for notes being created or edited, without touching the database itself.
 * Each public function fills a fresh map through shared helpers for memo text, Markdown, the
 * change's clock and a new row's identity. The caller passes in the stamp, so one change carries
 * one clock value. An edit's map leaves out identity and defaults such as uuid, created_at and
 * rev.
 */
#include "app/data/store/note_row_values.h"

#include "app/common/trim_text.h"
#include "app/data/store/ids.h"
#include "app/data/markdown/markdown_convert.h"

using namespace Qt::StringLiterals;

namespace {

// SQL NULL for an empty or missing text.
QVariant _orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant _orNull(const std::optional<QString> &text)
{
    // Only nullopt gives an invalid QVariant here; an optional that holds an empty text passes
    // that text on, unlike the overload above.
    return text ? QVariant(*text) : QVariant();
}

// The columns of a memo's text and document.
void _putMemoText(QVariantMap &values, const QString &text, const std::optional<NoteDoc> &doc)
{
    // With a doc, title and excerpt come from two different joins of it, while the text column
    // still takes text exactly as given.
    values.insert(u"title"_s, Note::titleOf(doc ? doc->join(true) : text));
    values.insert(u"excerpt"_s, Note::excerptOf(doc ? doc->join(false) : text));
    values.insert(u"text"_s, text);
    values.insert(u"doc"_s, doc ? QVariant(doc->encode()) : QVariant());
}

// The columns of a document's or mind map's Markdown; plain is its plain text.
void _putMarkdown(QVariantMap &values, const QString &markdown, const QString &plain)
{
    values.insert(u"title"_s, markdownTitle(markdown));
    values.insert(u"excerpt"_s, Note::excerptOf(plain));
    values.insert(u"text"_s, plain);
    values.insert(u"content"_s, markdown);
    // Hashes the Markdown, not the plain text, so a change of formatting alone also changes the
    // hash. For "# Plan" it starts with "6-", the length in code units.
    values.insert(u"content_hash"_s, stableHash(markdown));
}

void _putStamp(QVariantMap &values, const NotesDb::Stamp &stamp)
{
    values.insert(u"updated_at"_s, stamp.nowMs);
    values.insert(u"hlc"_s, stamp.hlc);
}

// A new row's columns that every kind shares.
void _putNewRow(QVariantMap &values, const NotesDb::Stamp &stamp, const std::optional<QString> &projectUuid)
{
    // Random on each call, so building the map twice for one note would give it two identities.
    values.insert(u"uuid"_s, newUuidV4());
    values.insert(u"created_at"_s, stamp.nowMs);
    _putStamp(values, stamp);
    values.insert(u"rev"_s, 1);
    values.insert(u"pinned"_s, 0);
    values.insert(u"duration_ms"_s, 0);
    values.insert(u"project_uuid"_s, _orNull(projectUuid));
}

} // namespace

namespace NoteRowValues {

QVariantMap newMemo(const QString &text, const std::optional<NoteDoc> &doc, const std::optional<QString> &projectUuid,
                    const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    values.insert(u"kind"_s, noteKindName(NoteKind::Memo));
    _putMemoText(values, text, doc);
    values.insert(u"content"_s, QVariant());
    values.insert(u"content_hash"_s, QVariant());
    values.insert(u"audio"_s, QVariant());
    _putNewRow(values, stamp, projectUuid);
    return values;
}

QVariantMap memoEdit(const QString &text, const NoteDoc &doc, const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    // doc is wrapped in an optional that holds a value, so an edit always writes the doc column,
    // never NULL.
    _putMemoText(values, text, doc);
    _putStamp(values, stamp);
    return values;
}

QVariantMap newDoc(const QString &markdown, const QString &plain, const CreateDocOptions &options,
                   const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    values.insert(u"kind"_s, noteKindName(options.kind));
    // A mind map is stored as Markdown whatever docFormat the options carry.
    const DocFormat format = options.kind == NoteKind::Doc ? options.docFormat : DocFormat::Markdown;
    values.insert(u"doc_format"_s, docFormatName(format));
    _putMarkdown(values, markdown, plain);
    values.insert(u"doc"_s, QVariant());
    // A missing path and one of blanks both end up empty here, and so become NULL below.
    const QString sourcePath = trimText(options.sourcePath.value_or(QString()));
    values.insert(u"source_path"_s, _orNull(sourcePath));
    _putNewRow(values, stamp, options.projectUuid);
    return values;
}

QVariantMap markdownEdit(const QString &markdown, const QString &plain, NoteKind kind, const NotesDb::Stamp &stamp)
{
    QVariantMap values;
    // An edit sets the kind as well, so the caller must pass the one the note is to have. The doc,
    // doc_format, source_path and project_uuid columns stay out of the map, as saveMarkdown
    // promises to leave them alone.
    values.insert(u"kind"_s, noteKindName(kind));
    _putMarkdown(values, markdown, plain);
    _putStamp(values, stamp);
    return values;
}

} // namespace NoteRowValues
