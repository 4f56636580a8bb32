#pragma once

#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"
#include "app/data/notes/note_doc.h"
#include "app/voice/speech_progress.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Following a read-aloud run in a view: the speech service's progress names
// the sentence being spoken by its text (of the note's plain text), so the
// views find the first block whose own text holds that sentence, and the
// word inside it. Plain functions; the views only draw what they return.

// The sentence (and word) to mark inside one block's text. Offsets are in
// that text; wordStart == wordEnd when no word is marked. The sentence is
// tinted only when the run has two sentences or more.
struct SpokenRange {
    int sentenceIndex = 0;
    bool showSentenceTint = false;
    int start = 0;
    int end = 0;
    int wordStart = 0;
    int wordEnd = 0;

    friend bool operator==(const SpokenRange &, const SpokenRange &) = default;
};

// A block of the view and the range inside it.
struct SpokenBlock {
    int block = -1;
    SpokenRange range{};

    friend bool operator==(const SpokenBlock &, const SpokenBlock &) = default;
};

// The text of a Markdown block as read aloud: its inline runs one after
// another, markers gone and formulas left out.
QString markdownSpeechText(const QList<InlineRun> &runs);
// Where offset of that text lies in the displayed text, where every
// formula takes one position. atEnd: an end offset stays before a formula
// that follows it.
int speechToDisplayOffset(const QList<InlineRun> &runs, int offset, bool atEnd);

// The Markdown block that holds the progress's sentence (code, rules,
// images, tables and formulas are never searched): the sentence as written,
// else ignoring case, else with any run of blanks and line breaks taken as
// one space. None while preparing, for an empty sentence or no match.
std::optional<SpokenBlock> matchMarkdownSpeech(const QList<MdBlock> &blocks, const SpeechProgress &progress);
// The memo block that holds it (pictures and recordings are skipped): the
// sentence as written, else ignoring case.
std::optional<SpokenBlock> matchMemoSpeech(const QList<DocBlock> &blocks, const SpeechProgress &progress);

// Where s3 (a trimmed sentence) lies in plain: as written, ignoring case,
// or (needle: s3 with blanks collapsed, lower case) in plain with its runs
// of control characters and spaces collapsed to one. None when absent.
std::optional<std::pair<int, int>> locateSpokenSentence(const QString &plain, const QString &s3, const QString &needle);
