#include "app/ui/desktop/text_editor_frame.h"

#include "app/common/tr.h"
#include "app/data/markdown_convert.h"
#include "app/ui/desktop/editor_pane_actions.h"
#include "app/ui/desktop/editor_header.h"
#include "app/ui/desktop/editor_icon_button.h"
#include "app/ui/pal.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _columnWidth = 760;
constexpr int _sourcePx = 14;

} // namespace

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
    if (m_kind == NoteKind::Doc)
        m_header->addButton(m_speakButton);
    else
        m_speakButton->hide();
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
    connect(m_source, &QPlainTextEdit::textChanged, this, &TextEditorFrame::_onEdit);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(40, 22, 40, 0);
    row->addWidget(m_source, 1000);
    row->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addLayout(row, 1);

    _applySpaces();
    rebuild();
}

QString TextEditorFrame::storedText(const Note &note)
{
    return note.content.isEmpty() ? note.text : note.content;
}

EditorIconButton *TextEditorFrame::mainDocButton() const
{
    return m_mainDocButton->isHidden() ? nullptr : m_mainDocButton;
}

void TextEditorFrame::_onEdit()
{
    if (m_loading)
        return;
    const QString text = m_source->toPlainText();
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
    if (m_kind != NoteKind::Mindmap || m_autosave.hasPending() || m_autosave.isSaving())
        return;
    // Changed elsewhere (a merged proposal, another device): only a map
    // without unsaved text follows, so nothing typed is thrown away.
    const QString stored = storedText(m_inputs.note);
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
    m_source->setPlaceholderText(m_kind == NoteKind::Mindmap ? trPair(u"用缩进的列表写下导图的分支"_s,
                                                                      u"Write the map's branches as an indented list"_s)
                                                             : trPair(u"用 Markdown 写作"_s, u"Write in Markdown"_s));
}
