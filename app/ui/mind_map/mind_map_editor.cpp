/*
 * Edits a note as a Markdown outline with a live canvas beside it. The text in m_source is the
 * working copy: typing goes through _onEdit to the canvas and to m_store, while text set by code
 * goes through _setText, where m_loading keeps it from counting as typing. New inputs arrive in
 * inputsChanged, which hands the note to the store and recomputes which documents the banner
 * offers to link. The coroutines hold a QPointer and check it after a wait before they touch
 * members again, because the editor may be deleted meanwhile.
 */
#include "app/ui/mind_map/mind_map_editor.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/store/notes_db.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/plain_text_carry.h"
#include "app/ui/editors/text_carry.h"
#include "app/ui/widgets/reveal_file.h"
#include "app/ui/mind_map/mind_map_file_link.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/popup_menu.h"
#include "app/ui/widgets/thin_scroll_bar.h"
#include "app/ui/theme/ui_text.h"
#include "app/ui/theme/display_text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _sourcePx = 13;
constexpr int _bannerHeight = 40;

struct ModeEntry {
    MindMapEditor::Mode mode;
    QString glyph;
    QString zhLabel, enLabel, zhHint, enHint;
};

// Built on first use and kept for the whole run, so references into it stay valid. The list order
// is also the order in the mode menu.
const QList<ModeEntry> &_modes()
{
    static const QList<ModeEntry> modes{
        {MindMapEditor::Mode::Canvas, u"⎇"_s, u"导图"_s, u"Canvas"_s, u"交互画布预览"_s,
         u"Interactive mind map canvas"_s},
        {MindMapEditor::Mode::Split, u"◫"_s, u"分栏"_s, u"Split"_s, u"左改大纲右看图"_s,
         u"Outline & canvas side by side"_s},
        {MindMapEditor::Mode::Source, u"</>"_s, u"大纲"_s, u"Outline"_s, u"纯 Markdown 大纲编辑"_s,
         u"Plain Markdown outline"_s},
    };
    return modes;
}

const ModeEntry &_entryOf(MindMapEditor::Mode mode)
{
    for (const ModeEntry &entry : _modes()) {
        if (entry.mode == mode)
            return entry;
    }
    // Gives callers a valid entry even for a mode that is not in the list.
    return _modes().first();
}

// Notes without content fall back to their text field. Both the editor and the link preview read
// notes through this.
QString _storedText(const Note &note)
{
    return note.content.isEmpty() ? note.text : note.content;
}

// The line is a plain widget filled with its Window colour, which _paintDivider sets. rebuild()
// must call that again after a colour change.
QWidget *_divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    return line;
}

void _paintDivider(QWidget *line)
{
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Pal::rule());
    line->setPalette(palette);
}

} // namespace

// The argument actions is moved into the base class first, so the later initialisers read
// m_actions. m_store is given m_autosave, so m_autosave has to be declared before it. The hooks
// use m_source, which the body creates further down, so they must not be called before then.
MindMapEditor::MindMapEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions,
                             QWidget *parent)
    : PaneEditor(inputs, std::move(actions), parent)
    , m_autosave(autosaveDelayMs, inputs.note.uuid, m_actions->saveQueue())
    , m_store(m_actions->db(), m_actions->saveQueue(), m_autosave, inputs.note, _storedText(inputs.note),
              {.shown = [this] { return m_source->toPlainText(); },
               .take =
                   [this](const Note &note) {
                       _setText(_storedText(note));
                       refreshUnlinkedDocs();
                       // Returns what the field holds now, not the note's own text, because a text
                       // field can normalise line ends.
                       return m_source->toPlainText();
                   },
               .moved = [this](const Note &copy) { followCopy(copy); },
               .afterSave = m_actions->afterSave()})
{
    m_autosave.setOnStatusChanged([this] { showStatus(); });
    m_autosave.setFailureReporter(m_actions->failureReporter());

    m_mainDocButton = new EditorIconButton(EditorIconButton::Glyph::Star, this);
    // Does nothing for a note without a project; _applySpaces hides the button in that case.
    connect(m_mainDocButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.project)
            m_actions->toggleMainDoc(m_inputs.note, *m_inputs.project);
    });
    m_modeButton = new QToolButton(this);
    m_modeButton->setAutoRaise(true);
    m_modeButton->setCursor(Qt::PointingHandCursor);
    m_modeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_modeButton->setPopupMode(QToolButton::InstantPopup);
    // The label ends in its own ▾: the style's menu arrow would be a second.
    m_modeButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    auto *menu = new PopupMenu(m_modeButton);
    // Filled anew at each opening, so the check mark and the language are current without
    // rebuild() having to touch the menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const ModeEntry &entry : _modes()) {
            // A menu reads "&" as the mark of a shortcut letter ("Outline &
            // canvas" would lose it and underline the space): double it.
            const QString text = entry.glyph + u"  "_s + trPair(entry.zhLabel, entry.enLabel) + u"\t"_s +
                                 trPair(entry.zhHint, entry.enHint);
            // The tab in the text makes the menu show the hint in the column otherwise used for
            // shortcuts.
            QAction *action = menu->addAction(withoutMnemonic(text));
            action->setCheckable(true);
            action->setChecked(entry.mode == m_mode);
            connect(action, &QAction::triggered, this, [this, mode = entry.mode] { setMode(mode); });
        }
    });
    m_modeButton->setMenu(menu);
    m_restoreButton = new QToolButton(this);
    m_restoreButton->setAutoRaise(true);
    m_restoreButton->setCursor(Qt::PointingHandCursor);
    m_restoreButton->setText(u"↺"_s);
    // The returned task is not kept: a QCoro task starts at once and runs on without its handle.
    // The other coroutines here are started the same way.
    connect(m_restoreButton, &QToolButton::clicked, this, [this] { _restoreSnapshot(); });

    m_header->addButton(makeMemoryButton());
    m_header->addButton(m_mainDocButton);
    m_header->addButton(m_modeButton);
    m_header->addButton(m_restoreButton);
    m_header->addButton(m_fullscreenButton);
    m_speakButton->hide();
    connect(m_header, &EditorHeader::projectPicked, this,
            [this](const std::optional<QString> &uuid) { m_actions->assignNoteProject(m_inputs.note, uuid); });

    m_banner = new QWidget(this);
    m_banner->setFixedHeight(_bannerHeight);
    m_banner->setAutoFillBackground(true);
    m_bannerIcon = new LineGlyph(LineGlyphKind::Link, 16, m_banner);
    m_bannerLabel = new QLabel(m_banner);
    m_bannerLabel->setTextFormat(Qt::PlainText);
    // Ignoring the label's own width lets a long message be cut off instead of forcing the whole
    // pane wider.
    m_bannerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_linkAll = new QPushButton(m_banner);
    m_linkAll->setCursor(Qt::PointingHandCursor);
    connect(m_linkAll, &QPushButton::clicked, this, [this] { attachUnlinkedDocs(); });
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(20, 4, 16, 4);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(m_bannerIcon);
    bannerRow->addWidget(m_bannerLabel, 1);
    bannerRow->addWidget(m_linkAll);
    m_banner->hide();

    m_source = new QPlainTextEdit(this);
    m_source->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(_sourcePx);
    m_source->setFont(mono);
    m_loading = true;
    m_source->setPlainText(m_store.line().text);
    m_loading = false;
    // Connected after the first text is in place, so opening a note does not store an edit. The
    // canvas therefore gets its first text by a separate call below.
    connect(m_source, &QPlainTextEdit::textChanged, this, &MindMapEditor::_onEdit);
    m_outlinePane = new QWidget(this);
    auto *outlineRow = new QHBoxLayout(m_outlinePane);
    outlineRow->setContentsMargins(20, 16, 12, 0);
    outlineRow->addWidget(m_source);
    m_outlineDivider = _divider(this);

    m_canvas = new MindMapView(this);
    m_canvas->setMarkdown(m_store.line().text);
    m_canvas->setOnTapNodeLink([this](const MindMapNode &node) { tapNodeLink(node); });
    m_drawerDivider = _divider(this);
    m_drawer = new LinkPreviewDrawer(this);
    // Closing goes through _showPreview rather than hiding the drawer directly, so the canvas
    // selection is cleared as well.
    connect(m_drawer, &LinkPreviewDrawer::closeRequested, this, [this] { _showPreview(std::nullopt); });
    connect(m_drawer, &LinkPreviewDrawer::openNoteRequested, this,
            [this](const QString &uuid) { m_actions->openNoteByUuid(uuid); });
    connect(m_drawer, &LinkPreviewDrawer::revealRequested, this,
            [](const QString &path) { revealInFileManager(path); });
    m_drawerDivider->hide();
    m_drawer->hide();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_outlinePane);
    body->addWidget(m_outlineDivider);
    // The canvas is the one item with a stretch factor, so in Split it takes the width that the
    // fixed outline and the drawer leave.
    body->addWidget(m_canvas, 1);
    body->addWidget(m_drawerDivider);
    body->addWidget(m_drawer);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_banner);
    column->addLayout(body, 1);

    // These calls touch the header, banner, canvas and drawer, so they come after all the widgets
    // exist.
    _applySpaces();
    _applyMode();
    rebuild();
    refreshUnlinkedDocs();
}

MindMapEditor::~MindMapEditor() = default;

void MindMapEditor::setMode(Mode mode)
{
    m_mode = mode;
    _applyMode();
    // Needed for the mode button's label, which rebuild() derives from m_mode.
    rebuild();
}

void MindMapEditor::_applyMode()
{
    const bool outline = m_mode != Mode::Canvas;
    const bool canvas = m_mode != Mode::Source;
    m_outlinePane->setVisible(outline);
    m_outlineDivider->setVisible(outline && canvas);
    m_canvas->setVisible(canvas);
    // A fixed width sets both minimum and maximum. The other modes must lift both again, or the
    // outline would keep its Split width when shown alone in Source.
    if (m_mode == Mode::Split) {
        m_outlinePane->setFixedWidth(outlinePaneWidth);
    } else {
        m_outlinePane->setMinimumWidth(0);
        m_outlinePane->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (outline)
        m_source->setFocus();
}

// Gives null while the button is hidden for lack of a project. isHidden() looks at the widget's
// own flag, so the answer does not depend on whether the window is on screen.
EditorIconButton *MindMapEditor::mainDocButton() const
{
    return m_mainDocButton->isHidden() ? nullptr : m_mainDocButton;
}

QString MindMapEditor::bannerText() const
{
    return m_banner->isHidden() ? QString() : m_bannerLabel->text();
}

// Replaces the outline from code. Because m_loading silences _onEdit, the canvas is updated here
// and the store is not told: a caller whose text must be saved, such as attachUnlinkedDocs, has to
// call m_store.edited itself.
void MindMapEditor::_setText(const QString &text)
{
    m_loading = true;
    const QString before = m_source->toPlainText();
    carryPlainText(*m_source, text, TextCarry(before, text));
    m_loading = false;
    m_canvas->setMarkdown(text);
}

void MindMapEditor::_onEdit()
{
    if (m_loading)
        return;
    const QString text = m_source->toPlainText();
    m_canvas->setMarkdown(text);
    // The edit carries the whole outline, not just the part that changed.
    m_store.edited(NoteEdit{.kind = NoteKind::Mindmap, .markdown = text});
    showStatus();
}

// Finds the project's documents that the outline does not link yet and updates the banner. Without
// a project the document list stays empty. If the listing fails, the previous result and banner
// stay.
QCoro::Task<> MindMapEditor::refreshUnlinkedDocs()
{
    // Calls can overlap while the database answers. If one waits with number 5 and another starts
    // with 6, the first finds 6 on waking and drops its result, so an older list cannot replace a
    // newer one.
    const quint64 generation = ++m_unlinkedGeneration;
    QPointer guard(this);
    QList<Note> docs;
    if (m_inputs.project) {
        NoteListOptions options;
        options.projectUuid = m_inputs.project->uuid;
        try {
            docs = co_await m_actions->db().list(options);
        } catch (const std::exception &error) {
            qCWarning(lcUi) << "listing the Space's documents for the mind map failed:" << error.what();
            co_return;
        }
    }
    // Only the newest computation counts.
    if (!guard || generation != m_unlinkedGeneration)
        co_return;
    // The outline is read after the wait, so links typed in the meantime are taken into account.
    m_unlinked = MindMapLinkRules::unlinkedDocs(docs, m_inputs.note, m_source->toPlainText(), m_inputs.project,
                                                m_inputs.projects);
    _rebuildBanner();
}

// Adds links for all documents in m_unlinked to the outline and saves it at once. Nothing happens
// when the list is empty or an earlier run is still waiting for its save.
QCoro::Task<> MindMapEditor::attachUnlinkedDocs()
{
    if (m_linking || m_unlinked.isEmpty())
        co_return;
    QPointer guard(this);
    m_linking = true;
    _rebuildBanner();
    // Taken now because the list can be replaced by a refresh during the wait and is cleared
    // before the message is shown.
    const qsizetype n = m_unlinked.size();
    const QString text = appendLinksToMindMap(
        m_source->toPlainText(), MindMapLinkRules::linkEntries(m_unlinked),
        MindMapLinkRules::rootTitle(m_inputs.note.title, m_inputs.project));
    _setText(text);
    // The new outline replaces what was pending and is saved at once; a
    // failure stays pending and is shown and retried like any other save.
    m_store.edited(NoteEdit{.kind = NoteKind::Mindmap, .markdown = text});
    co_await m_autosave.flush();
    if (!guard)
        co_return;
    // Success is reported only if the save worked and the outline is still the one written here.
    // After a failure or further typing, the list stays as it is and no message appears.
    if (!m_autosave.status().failed && m_source->toPlainText() == text) {
        m_unlinked.clear();
        m_actions->toast(MindMapLinkRules::linkedMessage(n));
    }
    // Reset on success and failure alike, so the button can be used again.
    m_linking = false;
    _rebuildBanner();
}

// Shows what a node links to: a mind map opens as a note, another note or a local file appears in
// the drawer, and a problem gives a toast. The node is taken by value because the coroutine can
// outlive the caller's reference.
QCoro::Task<> MindMapEditor::tapNodeLink(MindMapNode node)
{
    const std::optional<LinkedPreview> &open = m_drawer->preview();
    // A second tap on the same node closes the drawer. The hidden check is needed because a closed
    // drawer still holds its last preview; without it, tapping the node again after closing would
    // not reopen it.
    if (!m_drawer->isHidden() && open && open->nodeId == node.id) {
        _showPreview(std::nullopt);
        co_return;
    }
    QPointer guard(this);
    if (const std::optional<QString> uuid = node.noteUuid()) {
        std::optional<Note> found;
        try {
            found = co_await m_actions->db().findByUuid(*uuid);
        } catch (const std::exception &error) {
            // After a failed read, found stays empty, so the user gets the same message as for a
            // missing or deleted note.
            qCWarning(lcUi) << "reading the linked note" << *uuid << "failed:" << error.what();
        }
        if (!guard)
            co_return;
        if (!found || found->deletedAt) {
            m_actions->toast(trPair(u"找不到引用的笔记"_s, u"Referenced note not found"_s));
            co_return;
        }
        if (found->kind == NoteKind::Mindmap) {
            m_actions->openNoteByUuid(found->uuid);
            co_return;
        }
        LinkedPreview preview;
        preview.nodeId = node.id;
        // The note's own title comes first, then the link's label if it has text, then "Untitled".
        preview.title = !found->title.isEmpty()                   ? found->title
                        : node.linkLabel && !node.linkLabel->isEmpty() ? *node.linkLabel
                                                                    : trPair(u"未命名"_s, u"Untitled"_s);
        preview.content = _storedText(*found);
        preview.subtitle = found->sourcePath.isEmpty() ? trPair(u"Tessaline 笔记"_s, u"Tessaline Note"_s)
                                                       : found->sourcePath;
        preview.noteUuid = found->uuid;
        _showPreview(preview);
        co_return;
    }
    if (const std::optional<QString> path = node.filePath()) {
        const QString folder = m_inputs.project ? m_inputs.project->workspacePath : QString();
        // Read without a co_await, so this branch needs no guard check before using members.
        const FileLinkRead read = MindMapFileLink::read(*path, folder);
        if (read.problem) {
            m_actions->toast(MindMapFileLink::problemMessage(*read.problem, *path));
            co_return;
        }
        LinkedPreview preview;
        preview.nodeId = node.id;
        // Without a label the last part of the path is the title: "docs/guide/setup.md" gives
        // "setup.md".
        preview.title = node.linkLabel && !node.linkLabel->isEmpty() ? *node.linkLabel : path->section(u'/', -1);
        preview.content = read.text;
        preview.subtitle = *path;
        preview.absolutePath = read.absolutePath;
        _showPreview(preview);
    }
}

// Keeps drawer, divider and canvas selection in step: a preview shows both widgets and selects its
// node, none hides them and clears the selection. The content is set before the drawer becomes
// visible.
void MindMapEditor::_showPreview(std::optional<LinkedPreview> preview)
{
    if (preview)
        m_drawer->setPreview(*preview);
    m_drawer->setVisible(preview.has_value());
    m_drawerDivider->setVisible(preview.has_value());
    m_canvas->setSelectedId(preview ? std::optional<QString>(preview->nodeId) : std::nullopt);
}

QCoro::Task<> MindMapEditor::_restoreSnapshot()
{
    QPointer guard(this);
    // Actions and note are copied before the first wait. The restore then works on these locals
    // and does not depend on the editor living until it ends.
    std::shared_ptr<EditorPaneActions> actions = m_actions;
    const Note note = m_inputs.note;
    // What was typed is stored first: restoring is the user's choice to go
    // back, and the restored version then reaches this editor by the reload.
    co_await m_autosave.flush();
    if (!guard)
        co_return;
    co_await actions->restoreLatestSnapshot(note);
}

// Shows the banner exactly while documents are unlinked. While linking runs, the button is
// disabled and its label says so.
void MindMapEditor::_rebuildBanner()
{
    m_banner->setVisible(!m_unlinked.isEmpty());
    if (m_unlinked.isEmpty())
        return;
    m_bannerLabel->setText(MindMapLinkRules::bannerText(m_unlinked));
    m_bannerLabel->setToolTip(plainToolTip(m_bannerLabel->text()));
    m_linkAll->setText(m_linking ? trPair(u"挂入中…"_s, u"Linking…"_s) : trPair(u"一键挂入"_s, u"Link All"_s));
    m_linkAll->setEnabled(!m_linking);
}

void MindMapEditor::_applySpaces()
{
    m_header->setSpaces(m_inputs.project, m_inputs.projects, true);
    m_mainDocButton->setVisible(m_inputs.project.has_value());
}

void MindMapEditor::inputsChanged()
{
    // The order matters: the header gets the new project first, then the store may put new text
    // into the outline, and the refresh comes last so that it sees both. A refresh already started
    // by the store's take hook is superseded by this one.
    _applySpaces();
    m_store.noteArrived(m_inputs.note);
    refreshUnlinkedDocs();
}

QString MindMapEditor::speechText() const
{
    // Taken from the field, so it includes typing that is not saved yet.
    return markdownPlainText(m_source->toPlainText());
}

void MindMapEditor::dispose()
{
    m_autosave.close();
}

QString MindMapEditor::statusText() const
{
    return mindMapStatusText(m_autosave.status());
}

// Applies colours, language and inputs to the widgets again. It changes neither the outline nor
// the mode, so it can run at any time after construction.
void MindMapEditor::rebuild()
{
    PaneEditor::rebuild();
    if (m_inputs.isMainDoc) {
        m_mainDocButton->setLook(EditorIconButton::Glyph::StarFilled,
                                 trPair(u"取消空间主文档"_s, u"Unset as main doc"_s), true);
    } else {
        m_mainDocButton->setLook(EditorIconButton::Glyph::Star, trPair(u"设为空间主文档"_s, u"Set as main doc"_s));
    }
    const ModeEntry &mode = _entryOf(m_mode);
    m_modeButton->setText(mode.glyph + u" "_s + trPair(mode.zhLabel, mode.enLabel) + u" ▾"_s);
    m_modeButton->setToolTip(trPair(u"切换视图"_s, u"Switch view"_s));
    m_restoreButton->setToolTip(trPair(u"撤销上次合入（恢复快照）"_s, u"Undo last merge (restore snapshot)"_s));
    // Starting from the button's current palette changes this one role and keeps the others; the
    // outline and banner palettes below are handled the same way.
    for (QToolButton *button : {m_modeButton, m_restoreButton}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Pal::meta());
        button->setPalette(palette);
    }
    QPalette source = m_source->palette();
    source.setColor(QPalette::Base, Pal::page());
    source.setColor(QPalette::Text, Pal::textStrong());
    source.setColor(QPalette::Highlight, Pal::accentTint());
    // The same colour as normal text, so selecting changes only the background.
    source.setColor(QPalette::HighlightedText, Pal::textStrong());
    source.setColor(QPalette::PlaceholderText, Pal::dim());
    m_source->setPalette(source);
    m_source->setPlaceholderText(trPair(u"# 导图标题\n\n- 分支一\n  - 节点 [文档名](file:README.md)"_s,
                                        u"# Mind Map Title\n\n- Branch 1\n  - Node [Doc](file:README.md)"_s));
    styleThinScrollBar(m_source->verticalScrollBar(), 6);
    QPalette banner = m_banner->palette();
    banner.setColor(QPalette::Window, Pal::accentTint());
    m_banner->setPalette(banner);
    styleText(m_bannerLabel, Pal::accentText(), 12);
    m_bannerIcon->setColor(Pal::accentText());
    _rebuildBanner();
    for (QWidget *line : {m_outlineDivider, m_drawerDivider})
        _paintDivider(line);
    // An untitled note still gives the canvas a name. It is set before the canvas rebuild below.
    m_canvas->setFallbackTitle(m_inputs.note.title.isEmpty()
                                   ? std::optional<QString>(trPair(u"未命名导图"_s, u"Untitled Mind Map"_s))
                                   : std::optional<QString>(m_inputs.note.title));
    m_canvas->rebuild();
    m_drawer->rebuild();
    update();
}
