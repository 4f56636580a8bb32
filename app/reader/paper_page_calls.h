#pragma once

#include "app/data/notes/annotation_store.h"
#include "app/data/notes/note_annotation.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The script texts the reader view runs in the paper page. Every call is
// guarded so that it does nothing when the page has not defined the
// function, and every argument is JSON.
namespace PaperPageCalls {

// Key points (animated) or glosses (not animated) to show.
QString applyAnnotations(const QList<NoteAnnotation> &annotations, bool animate);
// {"translation", "note"}, or {"error"}.
QString showTranslation(const QString &translation, const QString &note);
QString showError(const QString &message);
QString focusHighlight(const QString &uuid);
QString removeHighlight(const QString &uuid);
// The spoken sentence and word of one read-aloud step.
QString setSpeechHighlight(int sentenceIndex, bool showSentenceTint, const QString &sentenceText, int wordStart,
                           int wordEnd);
QString clearSpeechHighlight();

} // namespace PaperPageCalls

// Rules of the reader view that do not need a widget.
namespace PaperReaderRules {

// The up to 24 characters of text before position at.
QString prefixOf(const QString &text, qsizetype at);
// The drafts whose quote stands in the paragraph, each with the text before
// the quote's first place there as its prefix; the others are dropped.
QList<AnnotationDraft> placedInParagraph(const QString &paragraph, QList<AnnotationDraft> drafts);
// One "uuid:updatedAt" per annotation joined by "|": what the page shows.
QString signature(const QList<NoteAnnotation> &annotations);
// The file a page image source names: percent-decoded and, when relative,
// inside baseDir; empty when it is empty, when baseDir is unknown, when no
// file is there, or when it lies outside the images folder of baseDir.
QString imageFile(const QString &baseDir, const QString &src);

// A page message {"type", "payload"} with its payload, when it has that
// shape: a text type and a map payload.
struct PageMessage {
    QString type;
    QVariantMap payload;
    // The payload's value at key as text; fallback when it is missing.
    QString text(const QString &key, const QString &fallback = {}) const;
};
std::optional<PageMessage> readPageMessage(const QVariant &body);

// Which annotations the annotations panel lists.
enum class AnnFilter { all, notes, lang };
// "vocab" and "phrase" are glosses; everything else is a highlight.
bool isLangNote(const NoteAnnotation &annotation);
bool inFilter(const NoteAnnotation &annotation, AnnFilter filter);
// "生词"/"Vocab", "句式"/"Pattern" or "搭配"/"Phrase" for glosses; empty for
// highlights.
QString badgeOf(const NoteAnnotation &annotation);
// The comment without a leading "[搭配]" or "[句式]" and the blank after it.
QString shownComment(const QString &comment);

} // namespace PaperReaderRules
