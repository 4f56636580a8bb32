/*
 * Edits one Markdown note in several views: a rendered preview, its source, both side by side, a
 * reader for papers, and an inline field that takes the preview's place after a double click.
 * m_text is the text all of them share, and m_caret the caret offset in it. An edit goes through
 * _onEdit, which updates m_text, marks the other views stale and tells the store, while text from
 * the store comes in through _setTextFromStore. A stale view is refilled only when it is shown.
 * _showBody works out from m_mode and m_editing what is visible, so it has to run after either
 * changes.
 */
#include "app/ui/document/doc_editor.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/code_points.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/ui/editors/doc_editor_texts.h"
#include "app/ui/document/doc_inline_editor.h"
#include "app/ui/document/doc_mode_button.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/caret_height.h"
#include "app/ui/editors/plain_text_carry.h"
#include "app/ui/editors/text_carry.h"
#include "app/data/store/notes_db.h"
#include "app/ui/document/doc_outline.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/markdown/markdown_hit.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/editors/read_aloud_follower.h"
#include "app/ui/theme/pal.h"
#include "app/ui/reader/paper_reader_view.h"
#include "app/ui/widgets/thin_scroll_bar.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _sourcePx = 14;
constexpr int _jumpMs = 220;

QWidget *_divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    return line;
}

// The colour is copied into the line's palette, so a change of theme reaches the line only when
// rebuild calls this again.
void _paintDivider(QWidget *line)
{
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Pal::rule());
    line->setPalette(palette);
}

// What the colours and words of the interface are now.
QString _lookKey()
{
    // Joins colour names and a word in the interface language, so a change in any of them gives a
    // different key and rebuild knows the rendered views are out of date.
    return Pal::page().name() + Pal::text().name() + Pal::accent().name() + trPair(u"zh"_s, u"en"_s);
}

// Lets the layouts settle (the inline field fits its height to its text,
// the scrolling area then resizes what it scrolls) before positions are read.
void _settleLayouts()
{
    // Handling one layout request can post the next, as a field that grows makes its container ask
    // again, hence several rounds. Only layout requests are delivered, so the queued calls of this
    // class do not run in the middle of the caller.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

// Builds the widgets of all views at once, except the rendered preview and the reader, which
// _showBody makes when they are needed. rebuild has to stay the last step: it colours these
// widgets and ends in _showBody, which uses nearly all of them.
DocEditor::DocEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent)
    : PaneEditor(inputs, std::move(actions), parent)
    , m_text(storedText(inputs.note))
    , m_autosave(autosaveDelayMs, inputs.note.uuid, m_actions->saveQueue())
    , m_store(m_actions->db(), m_actions->saveQueue(), m_autosave, inputs.note, m_text,
              {.shown = [this] { return m_text; },
               .take =
                   [this](const Note &note) {
                       // The store hands over a note, and gets back the text that is shown once
                       // the views have taken it in.
                       _setTextFromStore(storedText(note));
                       return m_text;
                   },
               .moved = [this](const Note &copy) { followCopy(copy); },
               .afterSave = m_actions->afterSave()})
    , m_mode(inputs.note.isPaper() ? DocMode::Reader : DocMode::Preview)
    , m_centred(inputs.fullscreen)
{
    m_autosave.setOnStatusChanged([this] { showStatus(); });
    m_autosave.setFailureReporter(m_actions->failureReporter());
    // A long document's headings arrive after its first screen.
    m_headings.setOnChanged([this] { _headingsChanged(); });
    // The result is not acted on here, because _headingsChanged leads to _showBody, whose widgets
    // do not exist yet. The rebuild at the end of the constructor shows what was found.
    m_headings.refresh(m_text);

    m_mainDocButton = new EditorIconButton(EditorIconButton::Glyph::Star, this);
    connect(m_mainDocButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.project)
            m_actions->toggleMainDoc(m_inputs.note, *m_inputs.project);
    });
    m_doneButton = new QPushButton(this);
    m_doneButton->setCursor(Qt::PointingHandCursor);
    // Without a focus policy a click on the button leaves the keyboard focus in the inline field.
    m_doneButton->setFocusPolicy(Qt::NoFocus);
    connect(m_doneButton, &QPushButton::clicked, this, &DocEditor::exitEditing);
    m_modeButton = new DocModeButton(this);
    connect(m_modeButton, &DocModeButton::modeChosen, this, &DocEditor::setMode);
    m_outlineButton = new EditorIconButton(EditorIconButton::Glyph::Outline, this);
    connect(m_outlineButton, &QAbstractButton::clicked, this, &DocEditor::toggleOutline);
    m_exportButton = new EditorIconButton(EditorIconButton::Glyph::Export, this);
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] {
        // Exports m_text, so edits that are not saved yet are included.
        m_actions->exportDocument(this, m_text, DocEditorTexts::exportTitle(m_text, m_inputs.note.title));
    });
    for (QWidget *button : {static_cast<QWidget *>(makeMemoryButton()), static_cast<QWidget *>(m_mainDocButton), static_cast<QWidget *>(m_doneButton),
                            static_cast<QWidget *>(m_modeButton), static_cast<QWidget *>(m_outlineButton),
                            static_cast<QWidget *>(m_fullscreenButton), static_cast<QWidget *>(m_exportButton),
                            static_cast<QWidget *>(m_speakButton)})
        m_header->addButton(button);
    connect(m_header, &EditorHeader::projectPicked, this,
            [this](const std::optional<QString> &uuid) { m_actions->assignNoteProject(m_inputs.note, uuid); });

    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sourcePage = new QWidget(body);
    auto *sourceLayout = new QVBoxLayout(m_sourcePage);
    sourceLayout->setContentsMargins(32, 18, 12, 0);
    m_source = new QPlainTextEdit(m_sourcePage);
    m_source->setFrameShape(QFrame::NoFrame);
    m_source->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(_sourcePx);
    m_source->setFont(mono);
    // Filled when it is first shown: a long document's text would cost its
    // editor far more time and memory than the rendered view it opens in.
    m_sourceStale = true;
    // Filling the editor from code also emits textChanged. m_loading keeps that from being taken
    // for typing, which would be reported to the store as an edit.
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            _onEdit(m_source->toPlainText());
    });
    // A hidden source editor may hold an older text, so its cursor must not replace m_caret, which
    // the other views share.
    connect(m_source, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_loading && m_source->isVisible())
            m_caret = m_source->textCursor().position();
    });
    sourceLayout->addWidget(m_source);
    m_splitDivider = _divider(body);

    m_previewScroll = new QScrollArea(body);
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box needs no parent here: setWidget below hands it to the scroll area. It holds the
    // rendered page and the inline row, of which _showBody shows at most one.
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    m_previewPage = new QWidget(box);
    auto *pageLayout = new QVBoxLayout(m_previewPage);
    pageLayout->setContentsMargins(40, 22, 40, 48);
    pageLayout->addStretch(1);
    boxLayout->addWidget(m_previewPage);
    m_inlineRow = new QWidget(box);
    auto *inlineLayout = new QHBoxLayout(m_inlineRow);
    inlineLayout->setContentsMargins(20, 2, 40, 48);
    // _showBody addresses this stretch by its index 0: it gets 1 in fullscreen, so spare width
    // falls on both sides of the card, and 0 otherwise, which leaves the spare width on the right.
    // An item inserted before it would break that.
    inlineLayout->addStretch(0);
    m_inlineCard = new DocInlineCard(m_inlineRow);
    inlineLayout->addWidget(m_inlineCard, 1000, Qt::AlignTop);
    inlineLayout->addStretch(1);
    boxLayout->addWidget(m_inlineRow, 1);
    m_inlineRow->hide();
    m_previewScroll->setWidget(box);
    DocInlineField *field = m_inlineCard->field();
    connect(field, &DocInlineField::textEdited, this, [this, field] { _onEdit(field->text()); });
    connect(field, &QTextEdit::cursorPositionChanged, this, [this, field] {
        if (!m_editing)
            return;
        // The field grows with its text, so the outer area has to do the scrolling. The caret is
        // therefore mapped into the scrolled widget and kept in view with one caret height to
        // spare above and below.
        m_caret = field->caret();
        const QRect caret = field->cursorRect();
        const QPoint at = field->viewport()->mapTo(m_previewScroll->widget(), caret.center());
        m_previewScroll->ensureVisible(at.x(), at.y(), 0, caret.height());
    });
    connect(field, &DocInlineField::exitRequested, this, &DocEditor::exitEditing);
    connect(m_previewScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DocEditor::_syncOutline);

    m_outlineDivider = _divider(body);
    // The panel is given the address of the active heading's value, which _syncOutline sets while
    // the preview scrolls. A click on an entry comes back as a source offset for jumpTo.
    m_outline = new DocOutline({}, &m_headings.active(), [this](qsizetype offset) { jumpTo(offset); }, body);
    m_outlineStale = true;
    row->addWidget(m_sourcePage, 1);
    row->addWidget(m_splitDivider);
    row->addWidget(m_previewScroll, 1);
    row->addWidget(m_outlineDivider);
    row->addWidget(m_outline);

    m_jump = new QVariantAnimation(this);
    m_jump->setDuration(_jumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_jump, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_previewScroll->verticalScrollBar()->setValue(qRound(value.toDouble()));
        // Blocks passed on the way may have got their real heights: the end
        // follows the block to where it is now (a nested call sets the bar).
        if (m_jumpReaiming || !m_preview || m_jumpBlock < 0)
            return;
        // setEndValue can emit valueChanged again, so m_jumpReaiming stops the nested call before
        // it aims once more. A shift of less than half a pixel is ignored, as the bar takes whole
        // pixels.
        const double target = _jumpTarget();
        if (std::abs(target - m_jump->endValue().toDouble()) < 0.5)
            return;
        m_jumpReaiming = true;
        m_jump->setEndValue(target);
        m_jumpReaiming = false;
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(body, 1);

    rebuild();
}

QString DocEditor::storedText(const Note &note)
{
    return note.content.isEmpty() ? note.text : note.content;
}

DocInlineField *DocEditor::inlineField() const
{
    return m_inlineCard->field();
}

// isVisible also asks the parents, so this is nullptr as long as the whole editor is not on
// screen. The outline and the main document button are judged by isHidden, which looks only at
// their own state.
MarkdownView *DocEditor::preview() const
{
    return m_previewPage->isVisible() ? m_preview.data() : nullptr;
}

PaperReaderView *DocEditor::reader() const
{
    return m_reader.data();
}

DocOutline *DocEditor::outline() const
{
    return m_outline->isHidden() ? nullptr : m_outline;
}

EditorIconButton *DocEditor::mainDocButton() const
{
    return m_mainDocButton->isHidden() ? nullptr : m_mainDocButton;
}

// ---- Edits and saves ----

void DocEditor::_onEdit(const QString &text)
{
    // Set first, because the store's shown callback returns m_text and the headings are read from
    // it.
    m_text = text;
    // The cached count belongs to the old text. Any code that assigns m_text has to reset it, or
    // statusText keeps showing the old number.
    m_codePoints.reset();
    // The view being typed in already holds the new text, so only the other editor is marked.
    // Typing in the inline field makes the source stale, and typing in the source makes the inline
    // field stale.
    if (m_editing) {
        m_sourceStale = true;
    } else {
        m_inlineStale = true;
    }
    m_readerStale = true;
    m_previewStale = true;
    m_store.edited(NoteEdit{.kind = NoteKind::Doc, .markdown = text});
    _refreshHeads();
    // Only the split view shows the rendered text beside the one being typed. In the other modes
    // the stale flag is enough, and _showBody renders when the preview is next shown.
    if (m_mode == DocMode::Split && !m_editing)
        _schedulePreview();
    showStatus();
}

void DocEditor::_refreshHeads()
{
    // Headings that are not ready at once come through the callback set in the constructor, which
    // runs the same _headingsChanged.
    if (m_headings.refresh(m_text))
        _headingsChanged();
}

void DocEditor::_headingsChanged()
{
    // The panel gets them when it is shown: a long document may have
    // thousands.
    m_outlineStale = true;
    _showBody();
}

void DocEditor::inputsChanged()
{
    // The alignment is fixed when a MarkdownView is built, so entering or leaving fullscreen needs
    // a new one.
    if (m_centred != m_inputs.fullscreen) {
        m_centred = m_inputs.fullscreen;
        m_previewStale = true;
        _schedulePreview();
    }
    // The note's text is not copied here. What the store accepts comes back through its take
    // callback and _setTextFromStore.
    m_store.noteArrived(m_inputs.note);
}

void DocEditor::_setTextFromStore(const QString &text)
{
    // The caret and selection stay with the text they were in.
    const TextCarry carry(m_text, text);
    // Mapped before anything is loaded, since the carry translates offsets of the old text into
    // offsets of the new one and m_caret still refers to the old.
    const qsizetype caret = carry.map(m_caret);
    m_text = text;
    m_codePoints.reset();
    // A source editor on screen takes the text in place, its caret,
    // selection and scroll carried; a hidden one is filled when shown.
    if (!m_sourceStale && !m_sourcePage->isHidden()) {
        // The carry fits only an editor that holds exactly the old text. A stale one holds
        // something else, so it takes the other branch and is refilled as a whole.
        m_loading = true;
        carryPlainText(*m_source, text, carry);
        m_loading = false;
    } else {
        m_sourceStale = true;
    }
    m_inlineStale = true;
    m_readerStale = true;
    m_previewStale = true;
    if (m_editing) {
        DocInlineField *field = m_inlineCard->field();
        const qsizetype anchor = carry.map(field->textCursor().anchor());
        // Measured before setText, which lays the field out again and loses the place where the
        // caret was seen.
        const std::optional<int> caretBefore = caretHeight(*field, *m_previewScroll);
        field->setText(text);
        QTextCursor cursor(field->document());
        // The anchor is set first and the caret then moved with KeepAnchor, which rebuilds the
        // selection in its direction: with anchor 10 and caret 4 the caret stays at the front end.
        cursor.setPosition(int(anchor));
        cursor.setPosition(int(caret), QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        m_inlineStale = false;
        // The caret's line stays at the height it was seen at.
        if (caretBefore)
            keepCaretHeight(*field, *m_previewScroll, *caretBefore);
    }
    // Moving the cursors above told their own, transient, positions.
    m_caret = caret;
    _refreshHeads();
    _showBody();
    showStatus();
}

void DocEditor::dispose()
{
    m_jump->stop();
    m_autosave.close();
}

QString DocEditor::statusText() const
{
    // Counted once per text: the status is shown again at every change of
    // the save's state, and a long document takes a while to count.
    if (!m_codePoints)
        m_codePoints = codePointCount(m_text);
    return docStatusText(m_autosave.status(), *m_codePoints);
}

QString DocEditor::speechText() const
{
    return markdownPlainText(m_text);
}

// ---- Views ----

void DocEditor::setMode(DocMode mode)
{
    // Only papers have a reader. For another note the request is dropped and the current mode
    // stays.
    if (mode == DocMode::Reader && !m_inputs.note.isPaper())
        return;
    m_mode = mode;
    _showBody();
    _refreshHeader();
}

void DocEditor::_syncEditors()
{
    // A hidden editor keeps its stale flag and costs nothing until it is shown. This is why
    // _showBody calls _syncEditors after it has set what is visible.
    if (m_sourceStale && !m_sourcePage->isHidden()) {
        m_loading = true;
        // setPlainText puts the cursor at the start. m_loading keeps that from reaching m_caret,
        // so the code below can put the cursor back where the user was.
        m_source->setPlainText(m_text);
        m_loading = false;
        m_sourceStale = false;
    }
    if (!m_sourcePage->isHidden()) {
        QTextCursor cursor = m_source->textCursor();
        if (cursor.position() != m_caret) {
            // The document counts a closing paragraph separator, so the last valid position is the
            // count less one: 3 for "abc" with a count of 4, and 0 for an empty text.
            cursor.setPosition(int(std::clamp<qsizetype>(m_caret, 0, m_source->document()->characterCount() - 1)));
            m_loading = true;
            m_source->setTextCursor(cursor);
            m_loading = false;
        }
    }
}

void DocEditor::_showBody()
{
    const bool previewWasShown = !m_previewScroll->isHidden();
    QScrollBar *previewBar = m_previewScroll->verticalScrollBar();
    // The position is read before the visibility changes, and only from an area that was shown.
    // Otherwise the value remembered from the last time is kept.
    if (previewWasShown)
        m_previewScrollValue = previewBar->value();
    // Editing overrides the mode. While m_editing is set, the source, reader and outline are
    // hidden and the scroll area shows the inline row instead of the rendered page. When it is
    // cleared, the views of the unchanged m_mode return.
    const bool reader = m_mode == DocMode::Reader && !m_editing;
    const bool source = !m_editing && (m_mode == DocMode::Source || m_mode == DocMode::Split);
    const bool preview = m_editing || m_mode == DocMode::Preview || m_mode == DocMode::Split;
    const bool outlined =
        !m_editing && m_mode == DocMode::Preview && m_outlineOpen && m_headings.headings().size() >= 2;
    m_sourcePage->setVisible(source);
    m_splitDivider->setVisible(source && preview);
    m_previewScroll->setVisible(preview);
    m_previewPage->setVisible(preview && !m_editing);
    m_inlineRow->setVisible(m_editing);
    // The headings are handed over only when the panel is about to be seen; until then the stale
    // flag stays set, so typing with the outline closed does not refill it.
    if (outlined && m_outlineStale) {
        m_outline->setHeadings(m_headings.headings());
        m_outlineStale = false;
    }
    m_outlineDivider->setVisible(outlined);
    m_outline->setVisible(outlined);
    static_cast<QHBoxLayout *>(m_inlineRow->layout())->setStretch(0, m_centred ? 1 : 0);
    // The reader takes its text when it is built, so changed text means a new reader. It is made
    // on first use and put in the same row as the other views, where it shares the width by its
    // stretch factor.
    if (reader && (m_readerStale || !m_reader)) {
        delete m_reader;
        m_reader = new PaperReaderView(
            m_inputs.note.uuid, m_text,
            [this](const QString &quote, const QString &comment) { _excerpt(quote, comment); },
            [this](const QString &text) { m_actions->speakText(this, text, m_inputs.note.uuid, false); }, nullptr, true,
            this);
        m_previewScroll->parentWidget()->layout()->addWidget(m_reader);
        static_cast<QHBoxLayout *>(m_previewScroll->parentWidget()->layout())->setStretchFactor(m_reader, 1);
        m_readerStale = false;
    }
    if (m_reader)
        m_reader->setVisible(reader);
    // Comes after the visibility is set, because hidden widgets are left out of the layout and
    // _renderPreview needs the real layout to restore the scroll position.
    if (preview && !m_editing && m_previewStale)
        _renderPreview();
    if (preview && !previewWasShown) {
        // A view switch does not scroll: the rendered document comes back
        // where it was left, once its area has its size again.
        QMetaObject::invokeMethod(
            this,
            [this, value = m_previewScrollValue] {
                _settleLayouts();
                m_previewScroll->verticalScrollBar()->setValue(value);
            },
            Qt::QueuedConnection);
    }
    _syncEditors();
    _refreshHeader();
}

void DocEditor::_schedulePreview()
{
    if (m_previewQueued)
        return;
    m_previewQueued = true;
    // Keystrokes that arrive together render once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_previewQueued = false;
            // Checked again when the call runs: by then _showBody may have rendered already, or
            // the user may have changed the mode or begun editing. A preview that is now hidden
            // stays stale and is rendered when it is shown.
            if (m_previewStale && !m_previewPage->isHidden() && !m_previewScroll->isHidden())
                _renderPreview();
        },
        Qt::QueuedConnection);
}

void DocEditor::_renderPreview()
{
    m_previewStale = false;
    QScrollBar *bar = m_previewScroll->verticalScrollBar();
    // Read before the view is replaced, since the change of content can move or clamp the bar.
    const int scroll = bar->value();
    const Qt::Alignment alignment = (m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    auto *view = new MarkdownView(
        m_text, previewFontSize, previewMaxWidth, alignment,
        [this](const QString &source, double fraction, MdAlign align) { _applyImageStyle(source, fraction, align); });
    auto *layout = static_cast<QVBoxLayout *>(m_previewPage->layout());
    if (m_preview) {
        layout->removeWidget(m_preview);
        // The old view may be the one whose image asked for this render.
        m_preview->hide();
        // Deleted only after control returns to the event loop. It is hidden and out of the layout
        // by then, so the two views are not seen together.
        m_preview->deleteLater();
    }
    // Index 0 keeps the view above the stretch added in the constructor, which takes up the free
    // height below a short document.
    layout->insertWidget(0, view);
    m_preview = view;
    ReadAloudFollower::follow(view, m_inputs.note.uuid);
    // Presses anywhere in the document, its images included, may start a
    // double click.
    view->installEventFilter(this);
    for (QWidget *child : view->findChildren<QWidget *>())
        child->installEventFilter(this);
    // The bar's range follows the height of the new view. Without settling first, setValue could
    // be cut to a range that is still too small and the document would jump upwards.
    _settleLayouts();
    bar->setValue(scroll);
}

void DocEditor::_applyImageStyle(const QString &source, double fraction, MdAlign align)
{
    const QString changed = applyImageStyle(m_text, source, align, fraction);
    if (changed == m_text)
        return;
    // _onEdit takes the source editor for the origin of any edit made outside inline editing and
    // does not mark it. This change comes from the preview, so the source has to be marked here
    // and is then refilled by _syncEditors if it is shown.
    m_sourceStale = true;
    _onEdit(changed);
    _syncEditors();
    // In Preview mode _onEdit schedules no render, so it is asked for here. In Split mode one may
    // be queued already, and m_previewQueued then makes this call do nothing.
    _schedulePreview();
}

void DocEditor::_excerpt(const QString &quote, const QString &comment)
{
    m_actions->saveExcerpt(m_inputs.note, quote, comment);
}

// ---- Inline editing ----

bool DocEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Images far down get their widgets when they come near the viewport.
    if (type == QEvent::ChildAdded && watched == m_preview) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    }
    // Qt delivers the second press of a double click as MouseButtonDblClick, so both types count
    // as presses. In Split mode they are ignored, because the source is already open beside the
    // preview.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && m_mode == DocMode::Preview &&
        !m_editing && m_preview &&
        (watched == m_preview || m_preview->isAncestorOf(qobject_cast<QWidget *>(watched)))) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        _onPreviewDown(mouse->buttons(), mouse->globalPosition());
    }
    // The press is only observed. It goes on to the base class, so the view and its images still
    // get their clicks.
    return PaneEditor::eventFilter(watched, event);
}

void DocEditor::_onPreviewDown(Qt::MouseButtons buttons, QPointF globalPoint)
{
    if (!m_doubleClick.press(buttons, Clock::instance().nowMs(), globalPoint))
        return;
    const QList<MarkdownAnchor> anchors = m_preview->anchors();
    // A point with no text under it opens the field at the start, and the clamp keeps the offset
    // within the current text.
    const qsizetype offset =
        std::clamp<qsizetype>(MarkdownHit::sourceOffsetAt(&anchors, globalPoint).value_or(0), 0, m_text.size());
    m_editViewport = _viewportRect();
    std::optional<double> fraction;
    // Remembers how far down the viewport the click was, so that _alignCaret can put the caret at
    // the same height. With the top at 100, a height of 600 and a click at 250, the fraction is
    // 0.25.
    if (m_editViewport && m_editViewport->height() > 0)
        fraction = std::clamp((globalPoint.y() - m_editViewport->top()) / m_editViewport->height(), 0.0, 1.0);
    _startEditing(offset, fraction);
}

void DocEditor::_startEditing(qsizetype offset, std::optional<double> fraction)
{
    m_editing = true;
    DocInlineField *field = m_inlineCard->field();
    if (m_inlineStale) {
        field->setText(m_text);
        m_inlineStale = false;
    }
    // Set after setText, since m_editing is already true and the field's cursor signals may have
    // written another position into m_caret.
    m_caret = offset;
    field->setCaret(offset);
    m_inlineCard->showDecoration();
    _showBody();
    // Focus and alignment wait until the field has been shown and laid out. Editing can end before
    // the call runs, hence the check of m_editing.
    QMetaObject::invokeMethod(
        this,
        [this, fraction] {
            if (!m_editing)
                return;
            m_inlineCard->field()->setFocus();
            _settleLayouts();
            _alignCaret(fraction);
        },
        Qt::QueuedConnection);
}

std::optional<QRectF> DocEditor::_viewportRect() const
{
    const QWidget *viewport = m_previewScroll->viewport();
    if (!viewport->isVisible())
        return std::nullopt;
    // In global coordinates, like the mouse points and the caret's position it is compared with.
    return QRectF(viewport->mapToGlobal(QPointF(0, 0)), QSizeF(viewport->size()));
}

void DocEditor::_alignCaret(std::optional<double> fraction)
{
    if (!fraction || !m_editViewport)
        return;
    QScrollBar *bar = m_previewScroll->verticalScrollBar();
    const double caretY = m_inlineCard->field()->caretGlobalY();
    // Works out the scroll value that brings the caret to the clicked height. With the bar at 0,
    // the caret at 900, the viewport's top at 100, its height 600 and a fraction of 0.25, the
    // target is 0 + 800 - 150 = 650, which moves the caret to 250. Near the ends of the document
    // the clamp wins and the caret lands elsewhere.
    const double target =
        std::clamp(bar->value() + (caretY - m_editViewport->top()) - *fraction * m_editViewport->height(), 0.0,
                   double(bar->maximum()));
    if (std::abs(target - bar->value()) > 1)
        bar->setValue(qRound(target));
}

void DocEditor::exitEditing()
{
    if (!m_editing)
        return;
    // Saves a waiting edit now. The caret is read afterwards, so if the save brings in another
    // text, the offset belongs to the text that is shown.
    m_autosave.flush();
    m_caret = m_inlineCard->field()->caret();
    m_editing = false;
    _showBody();
    // The scroll area stays visible when the field gives way to the rendered page, so _showBody
    // restores no position. The place that was edited is brought into view here, unless editing
    // has begun again or another mode hides the page.
    QMetaObject::invokeMethod(
        this,
        [this, offset = m_caret] {
            if (!m_editing && !m_previewPage->isHidden())
                _revealCaret(offset);
        },
        Qt::QueuedConnection);
}

void DocEditor::_revealCaret(qsizetype offset)
{
    if (!m_preview)
        return;
    _settleLayouts();
    QScrollBar *bar = m_previewScroll->verticalScrollBar();
    const QList<MarkdownAnchor> anchors = m_preview->anchors();
    // Without a result the bar stays where it is.
    if (const std::optional<double> target =
            MarkdownHit::offsetToReveal(&anchors, _viewportRect(), offset, bar->value()))
        bar->setValue(qRound(std::clamp(*target, 0.0, double(bar->maximum()))));
}

// ---- Outline ----

void DocEditor::toggleOutline()
{
    m_outlineOpen = !m_outlineOpen;
    _showBody();
    // Queued so that the layout can first make room for the panel, which changes the preview's
    // width and with it the heights of its blocks.
    QMetaObject::invokeMethod(this, &DocEditor::_syncOutline, Qt::QueuedConnection);
}

void DocEditor::_syncOutline()
{
    // Runs at every move of the scroll bar, so it leaves early when no outline could use the
    // result.
    if (!m_outlineOpen || m_headings.headings().isEmpty() || !m_preview || m_previewPage->isHidden())
        return;
    const std::optional<QRectF> viewport = _viewportRect();
    if (!viewport)
        return;
    const QList<MarkdownAnchor> anchors = m_preview->anchors();
    const int active = MarkdownHit::headingAt(&anchors, viewport, m_headings.offsets());
    // A negative index means no heading was found, and the last active one stays marked.
    if (active >= 0)
        m_headings.active().setValue(active);
}

void DocEditor::jumpTo(qsizetype offset)
{
    if (!m_preview || m_previewPage->isHidden())
        return;
    QScrollBar *bar = m_previewScroll->verticalScrollBar();
    const QList<MarkdownAnchor> anchors = m_preview->anchors();
    const std::optional<double> target = MarkdownHit::offsetOfBlock(&anchors, _viewportRect(), offset, bar->value());
    if (!target)
        return;
    // A jump that is still running is stopped, so the new one starts from where the bar is now.
    m_jump->stop();
    const auto found = std::find_if(anchors.cbegin(), anchors.cend(),
                                    [offset](const MarkdownAnchor &anchor) { return anchor.block.srcStart == offset; });
    // The index lets each animation step ask for the block's current place. When no block starts
    // exactly at the offset it is -1, and the jump keeps its first target.
    m_jumpBlock = found == anchors.cend() ? -1 : int(found - anchors.cbegin());
    m_jump->setStartValue(double(bar->value()));
    m_jump->setEndValue(std::clamp(*target, 0.0, double(bar->maximum())));
    m_jump->start();
}

double DocEditor::_jumpTarget() const
{
    // 12 below the viewport's top, as MarkdownHit::offsetOfBlock places it.
    const QRectF rect = m_preview->blockRect(m_jumpBlock);
    // A height within the scrolled widget is also the scroll value that puts it at the viewport's
    // top. A block at 500 gives 488, and one at 5 is clamped to 0.
    const double top = m_preview->mapTo(m_previewScroll->widget(), rect.topLeft()).y();
    return std::clamp(top - 12, 0.0, double(m_previewScroll->verticalScrollBar()->maximum()));
}

// ---- Look ----

void DocEditor::_refreshHeader()
{
    const bool inSpace = m_inputs.project.has_value();
    m_mainDocButton->setVisible(inSpace);
    m_doneButton->setVisible(m_editing);
    m_modeButton->setVisible(!m_editing);
    m_modeButton->setModes(docModeEntries(m_inputs.note.isPaper()), m_mode);
    // The same conditions as for the panel in _showBody, except for m_outlineOpen: the button has
    // to be there while the panel is closed in order to open it.
    m_outlineButton->setVisible(!m_editing && m_mode == DocMode::Preview && m_headings.headings().size() >= 2);
    m_outlineButton->setLook(EditorIconButton::Glyph::Outline,
                             m_outlineOpen ? trPair(u"收起目录"_s, u"Hide Outline"_s) : trPair(u"目录"_s, u"Outline"_s),
                             m_outlineOpen);
}

void DocEditor::rebuild()
{
    PaneEditor::rebuild();
    m_header->setSpaces(m_inputs.project, m_inputs.projects, true);
    if (m_inputs.isMainDoc) {
        m_mainDocButton->setLook(EditorIconButton::Glyph::StarFilled,
                                 trPair(u"取消空间主文档"_s, u"Unset as main doc"_s), true);
    } else {
        m_mainDocButton->setLook(EditorIconButton::Glyph::Star, trPair(u"设为空间主文档"_s, u"Set as main doc"_s));
    }
    m_exportButton->setLook(EditorIconButton::Glyph::Export, L10n::exportWord());
    m_doneButton->setText(L10n::done());
    m_doneButton->setToolTip(trPair(u"保存并退出（Ctrl+S）"_s, u"Save & exit (Ctrl+S)"_s));
    m_doneButton->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                " border-radius: 6px; padding: 3px 12px; font-size: 12px; }"
                                "QPushButton:hover { background: %3; }"_s.arg(
                                    Pal::accentText().name(), Pal::border().name(), Pal::cardAlt().name()));
    m_modeButton->rebuild();
    m_inlineCard->rebuild();
    QPalette palette = m_source->palette();
    palette.setColor(QPalette::Base, Pal::page());
    palette.setColor(QPalette::Text, Pal::textStrong());
    palette.setColor(QPalette::Highlight, Pal::accentTint());
    palette.setColor(QPalette::HighlightedText, Pal::textStrong());
    palette.setColor(QPalette::PlaceholderText, Pal::dim());
    m_source->setPalette(palette);
    m_source->setPlaceholderText(trPair(u"# 标题\n\n开始写…"_s, u"# Title\n\nStart writing…"_s));
    QPalette page = m_previewScroll->palette();
    page.setColor(QPalette::Window, Pal::page());
    for (QWidget *widget :
         {static_cast<QWidget *>(this), static_cast<QWidget *>(m_sourcePage), static_cast<QWidget *>(m_previewScroll),
          m_previewScroll->widget(), m_previewPage, m_inlineRow}) {
        widget->setPalette(page);
        widget->setAutoFillBackground(true);
    }
    _paintDivider(m_splitDivider);
    _paintDivider(m_outlineDivider);
    styleThinScrollBar(m_previewScroll->verticalScrollBar(), 6);
    styleThinScrollBar(m_source->verticalScrollBar(), 6);
    // The rendered document and the reader take the look they are built in;
    // a rebuild after a reload leaves them as they are.
    const QString look = _lookKey();
    // The constructor leaves m_look unset, so the first rebuild finds a difference and marks both
    // views stale. Later calls with the same colours and language keep the views, and with them
    // the reader's state.
    if (look != m_look) {
        m_look = look;
        m_previewStale = true;
        m_readerStale = true;
    }
    // Last, because it renders what was marked stale above and also refreshes the header's
    // buttons.
    _showBody();
}
