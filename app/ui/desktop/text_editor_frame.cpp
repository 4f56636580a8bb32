/*
 * Edits a document or mind map as Markdown source, and shows a document also as a rendered
 * preview. The plain-text editor m_source holds the current text: the preview, export, speech and
 * status line read it from there rather than from the note. Its textChanged signal leads to
 * _onEdit(), which gives the autosave a save job or an empty one; m_loading mutes that path while
 * code replaces the text with a stored note. rebuild() refreshes colours and labels and builds a
 * new preview page when the preview is on, so setPreviewing() ends with it.
 */
#include "app/ui/desktop/text_editor_frame.h"

#include "app/common/tr.h"
#include "app/data/markdown_convert.h"
#include "app/ui/desktop/doc_editor_texts.h"
#include "app/ui/desktop/editor_pane_actions.h"
#include "app/ui/desktop/editor_header.h"
#include "app/ui/desktop/editor_icon_button.h"
#include "app/ui/l10n.h"
#include "app/ui/markdown_hit.h"
#include "app/ui/markdown_view.h"
#include "app/ui/pal.h"
#include "app/ui/read_aloud_follower.h"
#include "app/ui/thin_scroll_bar.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _columnWidth = 760;
constexpr int _sourcePx = 14;
constexpr double _previewFontSize = 15.5;
constexpr double _previewMaxWidth = 720;

} // namespace

// Any kind other than Mindmap is treated as Doc. m_autosave takes its delay from m_kind and its
// queue from m_actions, so both must be initialised before it; the actions parameter has been
// moved from by then.
TextEditorFrame::TextEditorFrame(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions,
                                 QWidget *parent)
    : PaneEditor(inputs, std::move(actions), parent)
    , m_kind(inputs.note.kind == NoteKind::Mindmap ? NoteKind::Mindmap : NoteKind::Doc)
    , m_autosave(m_kind == NoteKind::Mindmap ? mindMapAutosaveDelayMs : docAutosaveDelayMs, inputs.note.uuid,
                 m_actions->saveQueue())
{
    m_autosave.setOnStatusChanged([this] { showStatus(); });
    m_autosave.setFailureReporter(m_actions->failureReporter());

    m_mainDocButton = new EditorIconButton(EditorIconButton::Glyph::Star, this);
    connect(m_mainDocButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.project)
            m_actions->toggleMainDoc(m_inputs.note, *m_inputs.project);
    });
    m_header->addButton(m_mainDocButton);
    m_header->addButton(m_fullscreenButton);
    if (m_kind == NoteKind::Doc) {
        m_modeButton = new QToolButton(this);
        m_modeButton->setAutoRaise(true);
        m_modeButton->setCursor(Qt::PointingHandCursor);
        connect(m_modeButton, &QToolButton::clicked, this, [this] { setPreviewing(!m_previewing); });
        m_header->addButton(m_modeButton);
        m_exportButton = new QToolButton(this);
        m_exportButton->setAutoRaise(true);
        m_exportButton->setCursor(Qt::PointingHandCursor);
        m_exportButton->setText(L10n::exportWord());
        connect(m_exportButton, &QToolButton::clicked, this,
                [this] {
                    const QString text = m_source->toPlainText();
                    m_actions->exportDocument(window(), text, DocEditorTexts::exportTitle(text, m_inputs.note.title));
                });
        m_header->addButton(m_exportButton);
        m_header->addButton(m_speakButton);
    } else {
        m_speakButton->hide();
    }
    connect(m_header, &EditorHeader::projectPicked, this,
            [this](const std::optional<QString> &uuid) { m_actions->assignNoteProject(m_inputs.note, uuid); });

    m_source = new QPlainTextEdit(this);
    m_source->setFrameShape(QFrame::NoFrame);
    m_source->setMaximumWidth(_columnWidth);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(_sourcePx);
    m_source->setFont(mono);
    m_loading = true;
    m_source->setPlainText(storedText(inputs.note));
    m_loading = false;
    // Connected after the first text is in place, so opening a note does not count as an edit.
    connect(m_source, &QPlainTextEdit::textChanged, this, &TextEditorFrame::_onEdit);

    m_sourcePage = new QWidget(this);
    auto *row = new QHBoxLayout(m_sourcePage);
    row->setContentsMargins(40, 22, 40, 0);
    // The huge stretch gives the editor the width up to its cap of 760; the trailing stretch takes
    // the rest, which keeps the text at the left.
    row->addWidget(m_source, 1000);
    row->addStretch(1);

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_sourcePage);
    // A preview area is made for documents alone; setPreviewing() and preview() test this pointer
    // to leave maps in the source view.
    if (m_kind == NoteKind::Doc) {
        m_previewArea = new QScrollArea(this);
        m_previewArea->setFrameShape(QFrame::NoFrame);
        m_previewArea->setWidgetResizable(true);
        m_previewArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_body->addWidget(m_previewArea);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);

    _applySpaces();
    if (m_kind == NoteKind::Doc) {
        // Set before rebuild(), which builds the first preview page when the flag is on. Going
        // through setPreviewing() here would run rebuild() twice.
        m_previewing = true;
        m_body->setCurrentWidget(m_previewArea);
    }
    rebuild();
}

MarkdownView *TextEditorFrame::preview() const
{
    // After a switch to the source the old page stays in the scroll area, so m_previewing has to
    // be tested as well.
    if (!m_previewing || !m_previewArea || !m_previewArea->widget())
        return nullptr;
    return m_previewArea->widget()->findChild<MarkdownView *>();
}

void TextEditorFrame::setPreviewing(bool previewing)
{
    if (!m_previewArea)
        return;
    m_previewing = previewing;
    if (previewing) {
        m_body->setCurrentWidget(m_previewArea);
    } else {
        m_body->setCurrentWidget(m_sourcePage);
        m_source->setFocus();
    }
    rebuild();
}

void TextEditorFrame::_showPreview()
{
    // Read before setWidget() replaces the page and put back at the end, so that a theme change or
    // an image edit does not lose the reader's place.
    const int scroll = m_previewArea->verticalScrollBar()->value();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 22, 40, 48);
    auto *view = new MarkdownView(m_source->toPlainText(), _previewFontSize, _previewMaxWidth,
                                  Qt::AlignLeft | Qt::AlignTop,
                                  [this](const QString &name, double fraction, MdAlign align) {
                                      _applyImageStyle(name, fraction, align);
                                  });
    layout->addWidget(view);
    layout->addStretch(1);
    connect(view, &MarkdownView::doubleClicked, this, &TextEditorFrame::editAt);
    ReadAloudFollower::follow(view, note().uuid);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Pal::page());
    page->setPalette(palette);
    m_previewArea->setPalette(palette);
    // setWidget deletes the previous page and its view.
    m_previewArea->setWidget(page);
    m_previewArea->verticalScrollBar()->setValue(scroll);
}

void TextEditorFrame::editAt(QPointF globalPoint)
{
    MarkdownView *view = preview();
    if (!view)
        return;
    // The hit is worked out while the preview is still on screen, because it depends on the
    // laid-out text and preview() returns null after the switch.
    const QList<MarkdownAnchor> anchors = view->anchors();
    const std::optional<qsizetype> offset = MarkdownHit::sourceOffsetAt(&anchors, globalPoint);
    setPreviewing(false);
    if (!offset)
        return;
    QTextCursor cursor = m_source->textCursor();
    // characterCount() includes the final paragraph separator, so the last cursor position is one
    // less: for "abc" it is 4 and the offset is clamped to 0..3, for an empty text to 0.
    cursor.setPosition(int(std::clamp<qsizetype>(*offset, 0, m_source->document()->characterCount() - 1)));
    m_source->setTextCursor(cursor);
    m_source->centerCursor();
}

void TextEditorFrame::_applyImageStyle(const QString &imageName, double fraction, MdAlign align)
{
    const QString text = m_source->toPlainText();
    const QString changed = applyImageStyle(text, imageName, align, fraction);
    if (changed == text)
        return;
    // The edit goes through the editor, so it is saved like any other; the
    // preview is rebuilt from the new text once the view that asked has
    // returned.
    QTextCursor cursor(m_source->document());
    // Replacing the selection keeps the undo history, which setPlainText() would clear, and fires
    // textChanged so that _onEdit() runs.
    cursor.select(QTextCursor::Document);
    cursor.insertText(changed);
    // Queued with this as its context, so the call is dropped if the frame is gone by then. The
    // mode is tested when it runs, since it may have changed in between.
    QMetaObject::invokeMethod(this, [this] {
        if (m_previewing)
            _showPreview();
    }, Qt::QueuedConnection);
}

// The editor is filled from this and _onEdit() compares against it, so both must follow the same
// rule: content wins, and text is the fallback when content is empty.
QString TextEditorFrame::storedText(const Note &note)
{
    return note.content.isEmpty() ? note.text : note.content;
}

EditorIconButton *TextEditorFrame::mainDocButton() const
{
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the window is not shown yet.
    return m_mainDocButton->isHidden() ? nullptr : m_mainDocButton;
}

void TextEditorFrame::_onEdit()
{
    if (m_loading)
        return;
    const QString text = m_source->toPlainText();
    // Text equal to the stored note yields an empty job instead of a save job, for example after
    // typing a letter and deleting it again.
    m_autosave.edited(text == storedText(m_inputs.note) ? Autosave::Job()
                                                        : m_actions->markdownSaveJob(m_inputs.note, text, m_kind));
    showStatus();
}

void TextEditorFrame::_applySpaces()
{
    m_header->setSpaces(m_inputs.project, m_inputs.projects, true);
    m_mainDocButton->setVisible(m_inputs.project.has_value());
}

void TextEditorFrame::inputsChanged()
{
    _applySpaces();
    // A document's open text is not replaced here, even with nothing unsaved.
    if (m_kind != NoteKind::Mindmap || m_autosave.hasPending() || m_autosave.isSaving())
        return;
    // Changed elsewhere (a merged proposal, another device): only a map
    // without unsaved text follows, so nothing typed is thrown away.
    const QString stored = storedText(m_inputs.note);
    // setPlainText() resets the cursor and undo history, so it is skipped when the text is the
    // same; m_loading keeps the new text from being taken as an edit.
    if (stored != m_source->toPlainText()) {
        m_loading = true;
        m_source->setPlainText(stored);
        m_loading = false;
    }
}

QString TextEditorFrame::speechText() const
{
    return markdownPlainText(m_source->toPlainText());
}

void TextEditorFrame::dispose()
{
    m_autosave.close();
}

QString TextEditorFrame::statusText() const
{
    return docStatusText(m_autosave.status(), m_source->toPlainText());
}

void TextEditorFrame::rebuild()
{
    PaneEditor::rebuild();
    if (m_inputs.isMainDoc) {
        m_mainDocButton->setLook(EditorIconButton::Glyph::StarFilled,
                                 trPair(u"取消空间主文档"_s, u"Unset as main doc"_s), true);
    } else {
        m_mainDocButton->setLook(EditorIconButton::Glyph::Star, trPair(u"设为空间主文档"_s, u"Set as main doc"_s));
    }
    QPalette palette = m_source->palette();
    palette.setColor(QPalette::Base, Pal::page());
    palette.setColor(QPalette::Text, Pal::textStrong());
    palette.setColor(QPalette::Highlight, Pal::accentTint());
    palette.setColor(QPalette::HighlightedText, Pal::textStrong());
    palette.setColor(QPalette::PlaceholderText, Pal::dim());
    m_source->setPalette(palette);
    // The preview's colours are those of the theme it was built in.
    if (m_previewing)
        _showPreview();
    if (m_previewArea)
        styleThinScrollBar(m_previewArea->verticalScrollBar(), 6);
    // Made for documents only. The label names the view a click leads to, so it reads "Source"
    // while the preview is shown.
    if (m_modeButton) {
        m_modeButton->setText(m_previewing ? trPair(u"源码"_s, u"Source"_s) : trPair(u"预览"_s, u"Preview"_s));
        m_modeButton->setToolTip(m_previewing ? trPair(u"编辑 Markdown 源码"_s, u"Edit the Markdown source"_s)
                                              : trPair(u"查看排版后的文档"_s, u"See the document as it reads"_s));
        QPalette buttonPalette = m_modeButton->palette();
        buttonPalette.setColor(QPalette::ButtonText, Pal::meta());
        m_modeButton->setPalette(buttonPalette);
    }
    m_source->setPlaceholderText(m_kind == NoteKind::Mindmap ? trPair(u"用缩进的列表写下导图的分支"_s,
                                                                      u"Write the map's branches as an indented list"_s)
                                                             : trPair(u"用 Markdown 写作"_s, u"Write in Markdown"_s));
}
