/*
 * Shows the note list column: a Space's top bar, a proposal banner, the search field, a row of
 * creating buttons, and a body that switches between a progress ring, an empty text and the list.
 * Data flows one way: DesktopHomeState emits changed, and _refresh reads everything anew from it
 * and sets the widgets. Clicks go back through m_newActions, m_listActions, the state itself or a
 * signal of the pane, and not by altering widgets directly. The widgets must be built before they
 * are styled, and styled before a refresh, which measures texts with their fonts.
 */
#include "app/ui/shell/note_list_pane.h"

#include "app/ui/theme/display_text.h"
#include "app/ui/theme/ui_text.h"

#include "app/common/clock.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/notes/project_tree.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/home/note_list_rules.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/shell/proposal_banner.h"
#include "app/ui/shell/sidebar_toggle_button.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/menu_choice.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/popup_menu.h"
#include "app/ui/widgets/thin_scroll_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace NoteListPaneParts {

// The small tile of the button row: an icon and a short label. Active tiles
// are tinted with the accent.
class SmallButton final : public QAbstractButton {
public:
    SmallButton(LineGlyphKind glyph, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setCursor(Qt::PointingHandCursor);
        // Hover repaints the tile when the mouse enters or leaves, which the underMouse() test in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Without focus a click leaves the keyboard where it was, for instance in the search
        // field.
        setFocusPolicy(Qt::NoFocus);
    }

    // Called for each tile on every refresh, so an unchanged tile returns early and causes neither
    // a new layout nor a repaint. The label is kept as the button's own text, which widthFor
    // measures.
    void set(LineGlyphKind glyph, const QString &label, bool active = false)
    {
        if (glyph == m_glyph && label == text() && active == m_active)
            return;
        m_glyph = glyph;
        m_active = active;
        setText(label);
        updateGeometry();
        update();
    }
    bool isActive() const { return m_active; }
    // Tighter looks let every tile keep its icon in a narrow row.
    void setLook(const ButtonTileLook &look)
    {
        if (look == m_look)
            return;
        m_look = look;
        updateGeometry();
        update();
    }
    // Measures the tile in a look it need not have yet, so the row can try several looks before
    // one is applied. With padding 8, icon gap 4 and a label 30 px wide, the result is 16 + 13 + 4
    // + 30 = 63.
    int widthFor(const ButtonTileLook &look) const
    {
        return look.padding * 2 + _icon + look.iconGap + QFontMetrics(_font(look)).horizontalAdvance(text());
    }

    QSize sizeHint() const override { return {widthFor(m_look), 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hovered, and an active tile shows no hover change. In the light theme
        // the factor 97 makes lighter() return a slightly darker colour, as factors below 100 do.
        QColor tile = m_active ? Pal::accentTint() : Pal::cardAlt();
        if (isDown())
            tile = tile.darker(108);
        else if (underMouse() && !m_active)
            tile = tile.lighter(Pal::isLight() ? 97 : 118);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tile);
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        const QColor ink = m_active ? Pal::accentText() : Pal::text();
        const int padding = m_look.padding;
        // The icon is centred in the height: in a tile 28 px high it starts at 7.5.
        LineGlyph::paint(painter, QRectF(padding, (height() - _icon) / 2.0, _icon, _icon), m_glyph, ink);
        // The same parts as in widthFor, so at the hinted width the label gets exactly its own
        // advance. A change to one sum has to be made in the other too, or labels are cut.
        const int left = padding + _icon + m_look.iconGap;
        painter.setFont(_font(m_look));
        painter.setPen(ink);
        painter.drawText(QRect(left, 0, width() - left - padding, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int _icon = 13;

    // Only the pixel size comes from the look; family and weight stay those of the widget.
    // Measuring and painting both use this font, so the widths agree.
    QFont _font(const ButtonTileLook &look) const
    {
        QFont font = this->font();
        font.setPixelSize(look.fontPx);
        return font;
    }

    LineGlyphKind m_glyph;
    bool m_active = false;
    ButtonTileLook m_look;
};

} // namespace NoteListPaneParts

using NoteListPaneParts::SmallButton;

namespace {

// Used for the layout margins and again for the widths computed in _refreshTopBar and
// _refreshButtons, so both follow a change here.
constexpr int _sidePadding = 12;

// text in at most two lines of width, the second cut with an ellipsis.
QString _twoLines(const QString &text, const QFont &font, int width)
{
    // The layout is needed only to find where the first line ends. The second line is cut by
    // elidedText, because a text layout breaks lines but adds no ellipsis.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString result;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        // A text that fits in one line has no second one; the result then holds no line break.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i == 1) {
            // Takes all the text from the second line's start to the end, not just that line, so
            // elidedText sees what is left over and adds the ellipsis. simplified() turns line
            // breaks in the rest into spaces, which keeps it on one line.
            result += QLatin1Char('\n') +
                      QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        result += text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

QToolButton *_iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 26);
    return button;
}

} // namespace

// The two action objects and the model are made in the initializer list, before _build, which
// connects widgets to them. The pane passes itself as the parent for their dialogs. The final
// _refresh fills the widgets without waiting for the first changed signal.
NoteListPane::NoteListPane(DesktopHomeState &state, NewNoteActions::Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_listActions(new NoteListActions(state, this, this))
    , m_newActions(new NewNoteActions(state, this, std::move(hooks), this))
    , m_model(new NoteListModel(this))
{
    setObjectName(QStringLiteral("NoteListPane"));
    setFixedWidth(paneWidth);
    _build();
    _applyStyle();

    connect(&state, &DesktopHomeState::changed, this, &NoteListPane::_refresh);
    connect(m_newActions, &NewNoteActions::dictatingChanged, this, &NoteListPane::_refresh);
    // clear() does not emit textEdited, so emptying the field here does not start another search.
    connect(m_listActions, &NoteListActions::searchCleared, this, [this] { m_search->clear(); });
    _refresh();
}

NoteListPane::~NoteListPane() = default;

void NoteListPane::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _buildTopBar();
    column->addWidget(m_topBar);

    // The callback reads the active Space at the click, not when the banner is built, and does
    // nothing once the state is gone.
    m_banner = new ProposalBanner([this] {
        if (m_state)
            Q_EMIT proposalsRequested(m_state->lists().activeProject());
    });
    column->addWidget(m_banner);

    // This row has a sidebar button of its own because the top bar, which holds the other one, is
    // hidden outside a Space.
    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(_sidePadding, 12, _sidePadding, 8);
    searchRow->setSpacing(6);
    m_searchToggle = new SidebarToggleButton(true);
    connect(m_searchToggle, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->toggleSidebar();
    });
    searchRow->addWidget(m_searchToggle);
    m_search = new QLineEdit();
    m_search->setObjectName(QStringLiteral("NoteSearch"));
    m_search->setClearButtonEnabled(false);
    m_search->setFixedHeight(32);
    // textEdited reports only what the user types; changes made by code do not count as a search.
    connect(m_search, &QLineEdit::textEdited, m_listActions, &NoteListActions::search);
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);

    _buildButtons();
    auto *buttonRow = new QHBoxLayout();
    // Kept as a member because _refreshButtons changes its spacing.
    m_buttonRow = buttonRow;
    buttonRow->setContentsMargins(_sidePadding, 0, _sidePadding, 10);
    // The tiles for both situations sit in one row, and visibility decides which are seen. Hidden
    // ones take no room in the layout.
    for (SmallButton *button :
         {m_memoButton, m_articleButton, m_docButton, m_mapButton, m_linkButton, m_importButton, m_voiceButton})
        buttonRow->addWidget(button);
    // The count takes what the buttons leave and never pushes them out.
    m_count = new QLabel();
    m_count->setObjectName(QStringLiteral("NoteCount"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttonRow->addWidget(m_count, 1);
    column->addLayout(buttonRow);

    m_divider = new QWidget();
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    m_body = new QStackedWidget();
    m_ring = new ProgressRing(18);
    m_empty = new QLabel();
    m_empty->setObjectName(QStringLiteral("NoteListEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 0, 24, 40);
    m_list = new NoteListView(m_model);
    m_body->addWidget(m_ring);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    // A row can be listed before its note has been read; a click on such a row is ignored, as
    // there is no note to select.
    connect(m_list, &NoteListView::rowClicked, this, [this](int row) {
        if (m_state && m_model->isRead(row))
            m_state->selectNote(m_model->noteAt(row));
    });
    connect(m_list, &NoteListView::menuRequested, this, &NoteListPane::_openRowMenu);
}

// Builds the bar without any content. Texts, tooltips and the visibility of the parts follow in
// _refreshTopBar, colours and icons in _applyStyle.
void NoteListPane::_buildTopBar()
{
    m_topBar = new QWidget();
    m_topBar->setObjectName(QStringLiteral("SpaceTopBar"));
    auto *column = new QVBoxLayout(m_topBar);
    // The margins are 14 on the left and 10 on the right, which together equal two side paddings.
    column->setContentsMargins(_sidePadding + 2, 14, _sidePadding - 2, 2);
    column->setSpacing(4);

    auto *row = new QHBoxLayout();
    row->setSpacing(6);
    m_topToggle = new SidebarToggleButton(true);
    connect(m_topToggle, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->toggleSidebar();
    });
    row->addWidget(m_topToggle, 0, Qt::AlignTop);

    auto *names = new QVBoxLayout();
    names->setSpacing(1);
    m_path = new QLabel();
    m_name = new QLabel();
    m_name->setObjectName(QStringLiteral("SpaceName"));
    for (QLabel *label : {m_path, m_name}) {
        label->setTextFormat(Qt::PlainText);
        // With an ignored width, a long name or path cannot widen the pane; _refreshTopBar
        // shortens the text instead.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(label);
    }
    row->addLayout(names, 1);

    m_archived = new QLabel();
    m_archived->setObjectName(QStringLiteral("SpaceArchived"));
    row->addWidget(m_archived, 0, Qt::AlignVCenter);
    m_folder = _iconButton(m_topBar);
    m_folder->setObjectName(QStringLiteral("SpaceFolder"));
    // The Space is looked up when the button is clicked, so the button needs no new connection
    // when another Space is selected.
    connect(m_folder, &QToolButton::clicked, this, [this] {
        if (const std::optional<Project> space = m_state ? m_state->lists().activeProject() : std::nullopt)
            m_listActions->openWorkspaceFolder(trimText(space->workspacePath));
    });
    row->addWidget(m_folder, 0, Qt::AlignVCenter);
    m_spaceMenu = _iconButton(m_topBar);
    m_spaceMenu->setObjectName(QStringLiteral("SpaceMenu"));
    connect(m_spaceMenu, &QToolButton::clicked, this, &NoteListPane::_openSpaceMenu);
    row->addWidget(m_spaceMenu, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_brief = new QLabel();
    m_brief->setObjectName(QStringLiteral("SpaceBrief"));
    m_brief->setTextFormat(Qt::PlainText);
    // _twoLines has already put in the one line break, so the label must not wrap again.
    m_brief->setWordWrap(false);
    m_brief->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_brief);
}

void NoteListPane::_buildButtons()
{
    // The object name is set here because the tiles look alike in code; this as the connection's
    // context ends the connection with the pane. The tasks the actions return are dropped: a QCoro
    // task starts at once and runs on without its handle.
    auto make = [this](LineGlyphKind glyph, const char *name, auto action) {
        auto *button = new SmallButton(glyph);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, action);
        return button;
    };
    m_memoButton = make(LineGlyphKind::Bolt, "NewMemoButton", [this] { m_newActions->newMemo(); });
    m_articleButton = make(LineGlyphKind::NewDocument, "NewArticleButton", [this] { m_newActions->newDoc(); });
    // The same action as the article tile. The two differ in label and in when they are shown, and
    // newDoc itself looks up the Space.
    m_docButton = make(LineGlyphKind::NewDocument, "NewDocButton", [this] { m_newActions->newDoc(); });
    m_mapButton = make(LineGlyphKind::MindMap, "NewMindMapButton", [this] { m_newActions->newMindMap(); });
    // The Space goes in as a copy, so the linking keeps its target even if another Space is
    // selected during the dialog.
    m_linkButton = make(LineGlyphKind::Link, "LinkLocalButton", [this] {
        if (const std::optional<Project> space = m_state ? m_state->lists().activeProject() : std::nullopt)
            m_newActions->linkWorkspaceDocs(*space);
    });
    m_importButton = make(LineGlyphKind::Import, "ImportButton", [this] { m_newActions->importFile(); });
    m_voiceButton = make(LineGlyphKind::Mic, "VoiceButton", [this] { m_newActions->toggleDictate(); });
}

// Can be run again at any time: rebuild calls it to take over the current colours of Pal. Whatever
// it adds to a widget must therefore replace the earlier one rather than pile up.
void NoteListPane::_applyStyle()
{
    QPalette dividerPalette = m_divider->palette();
    // The divider paints itself through autoFillBackground, which uses the Window colour of its
    // palette.
    dividerPalette.setColor(QPalette::Window, Pal::rule());
    m_divider->setPalette(dividerPalette);

    const auto colour = [](QLabel *label, const QColor &ink, int pixelSize, QFont::Weight weight = QFont::Normal) {
        styleText(label, ink, pixelSize, weight);
    };
    colour(m_path, Pal::dim(), 11);
    colour(m_name, Pal::textStrong(), 17, QFont::DemiBold);
    colour(m_brief, Pal::meta(), 12);
    colour(m_count, Pal::dim(), 11);
    colour(m_empty, Pal::dim(), 13);
    m_archived->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 5px;"
                                             " padding: 1px 6px; font-size: 11px; }")
                                  .arg(Pal::meta().name(), Pal::cardAlt().name()));

    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid transparent;"
                       " border-radius: 8px; padding: 0 8px 0 2px; font-size: 13px;"
                       " selection-background-color: %3; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(Pal::inputBg().name(), Pal::text().name(), Pal::accentTint().name(), Pal::border().name()));
    // The style sheet names no placeholder colour, so it is set through the palette.
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, Pal::dim());
    m_search->setPalette(searchPalette);
    // Takes out the search icon of the previous run; otherwise each rebuild would put one more
    // icon into the field.
    for (QAction *action : m_search->actions())
        m_search->removeAction(action);
    m_search->addAction(LineGlyph::icon(LineGlyphKind::Search, Pal::dim(), 16), QLineEdit::LeadingPosition);

    m_folder->setIcon(LineGlyph::icon(LineGlyphKind::Folder, Pal::meta(), 16));
    m_spaceMenu->setIcon(LineGlyph::icon(LineGlyphKind::More, Pal::meta(), 16));
    m_spaceMenu->setToolTip(trPair(QStringLiteral("空间操作"), QStringLiteral("Space actions")));
    const QString toolStyle =
        QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; }"
                       "QToolButton:hover { background: %1; }")
            .arg(Pal::cardAlt().name());
    m_folder->setStyleSheet(toolStyle);
    m_spaceMenu->setStyleSheet(toolStyle);
    styleThinScrollBar(m_list->verticalScrollBar(), 6);
}

// Takes over new colours and texts without building the widgets again, so the typed search stays.
// The styles come before _refresh, which shortens texts by the labels' fonts.
void NoteListPane::rebuild()
{
    _applyStyle();
    m_topToggle->rebuild();
    m_searchToggle->rebuild();
    m_model->refreshTexts();
    _refresh();
    update();
}

void NoteListPane::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    // The old search is selected, so typing replaces it.
    m_search->selectAll();
}

// Derives the whole pane from the state, without looking at what changed. It has to stay free of
// calls that change the state, or its changed signal would lead straight back here.
void NoteListPane::_refresh()
{
    if (!m_state)
        return;
    const std::optional<Project> space = m_state->lists().activeProject();
    _refreshTopBar(space);

    // The count depends on the selected Space as well as on the pending proposals; at 0 the banner
    // takes no room.
    const int pending = NoteListRules::bannerProposalCount(m_state->lists().pendingProposalCounts(),
                                                           m_state->lists().activeProjectUuid());
    m_banner->setVisible(pending > 0);
    m_banner->setCount(pending);

    // Together with the top bar's button, this shows exactly one sidebar button while the sidebar
    // is hidden: here without a Space, in the top bar with one.
    m_searchToggle->setVisible(m_state->modes().sidebarHidden() && !space);
    m_search->setPlaceholderText(NoteListRules::searchHint(space.has_value()));
    _refreshButtons(space);
    _refreshBody(space.has_value());
}

void NoteListPane::_refreshTopBar(const std::optional<Project> &space)
{
    m_topBar->setVisible(space.has_value());
    if (!space)
        return;
    m_topToggle->setVisible(m_state->modes().sidebarHidden());
    // This is the path of the parent, not of the Space itself, whose name stands below it. A Space
    // at the top level has no parent, so the line is hidden.
    const QString path =
        space->parentUuid.isEmpty() ? QString() : ProjectTree::pathOf(m_state->lists().projects(), space->parentUuid);
    m_path->setVisible(!path.isEmpty());
    // The limit comes from the pane's fixed width and not from the label's, so the result does not
    // depend on the layout having run.
    m_path->setText(m_path->fontMetrics().elidedText(displayText(path), Qt::ElideRight, paneWidth - 120));
    m_name->setText(m_name->fontMetrics().elidedText(displayText(space->name), Qt::ElideRight, paneWidth - 120));
    // The tooltip carries the full name, as the label may show a shortened one.
    m_name->setToolTip(plainToolTip(space->name));
    m_archived->setVisible(space->status == ProjectStatus::Archived);
    m_archived->setText(trPair(QStringLiteral("已归档"), QStringLiteral("Archived")));
    const QString folder = trimText(space->workspacePath);
    // A path of nothing but spaces counts as no folder; the link tile uses the same test.
    m_folder->setVisible(!folder.isEmpty());
    m_folder->setToolTip(plainToolTip(NoteListRules::folderTooltip(folder)));
    m_brief->setVisible(!space->brief.isEmpty());
    // The available width is the pane's less 24 for the margins; 4 more are taken off, so a line
    // measured here also fits the label.
    m_brief->setText(_twoLines(displayText(space->brief), m_brief->font(), paneWidth - 2 * _sidePadding - 4));
}

// Sets labels first, then visibility, then the look: the fitting at the end measures the labels of
// the tiles that are shown, so this order matters.
void NoteListPane::_refreshButtons(const std::optional<Project> &space)
{
    const bool inSpace = space.has_value();
    const bool dictating = m_newActions->isDictating();
    m_memoButton->set(LineGlyphKind::Bolt, L10n::shining());
    m_articleButton->set(LineGlyphKind::NewDocument, L10n::article());
    m_docButton->set(LineGlyphKind::NewDocument, trPair(QStringLiteral("新建文档"), QStringLiteral("Doc")));
    m_mapButton->set(LineGlyphKind::MindMap, trPair(QStringLiteral("新建导图"), QStringLiteral("Map")));
    m_linkButton->set(LineGlyphKind::Link, trPair(QStringLiteral("关联本地"), QStringLiteral("Link")));
    m_importButton->set(LineGlyphKind::Import, trPair(QStringLiteral("导入"), QStringLiteral("Import")));
    m_voiceButton->set(dictating ? LineGlyphKind::Stop : LineGlyphKind::Mic,
                       dictating ? trPair(QStringLiteral("停止"), QStringLiteral("Stop"))
                                 : trPair(QStringLiteral("说话"), QStringLiteral("Voice")),
                       dictating);
    // Without a Space the row holds memo, article, import and voice; in a Space it holds document,
    // mind map and import, and also link when a folder is set. The import tile is in both and so
    // is not switched.
    m_memoButton->setVisible(!inSpace);
    m_articleButton->setVisible(!inSpace);
    m_voiceButton->setVisible(!inSpace);
    m_docButton->setVisible(inSpace);
    m_mapButton->setVisible(inSpace);
    m_linkButton->setVisible(inSpace && !trimText(space->workspacePath).isEmpty());
    const HomeLists &lists = m_state->lists();
    // An unknown count leaves the label empty instead of showing a number that may be wrong.
    m_count->setText(lists.countKnown() ? NoteListRules::countText(lists.visibleCount(), inSpace) : QString());

    // Long labels (four buttons in a Space, English words) make the tiles
    // tighter, so the labels, their icons and the count stay whole.
    QList<SmallButton *> shown;
    for (SmallButton *button :
         {m_memoButton, m_articleButton, m_docButton, m_mapButton, m_linkButton, m_importButton, m_voiceButton}) {
        // isHidden() asks about the tile's own setting. isVisible() would be false for all of them
        // while the pane is not on screen, as during the refresh in the constructor.
        if (!button->isHidden())
            shown << button;
    }
    // The count's text plus 6 px of air is reserved first, because its label has no minimum width
    // and would otherwise be squeezed.
    const int countWidth = m_count->fontMetrics().horizontalAdvance(m_count->text()) + 6;
    // fitButtonRow picks a look by calling back for the width the row would have. One spacing is
    // counted per tile, since the count follows the last one. Tiles of 60 and 70 with spacing 6
    // and a count of 40 give 40 + 66 + 76 = 182, compared with the pane's width less both
    // paddings.
    const ButtonTileLook look = NoteListRules::fitButtonRow(
        [&shown, countWidth](const ButtonTileLook &candidate) {
            int width = countWidth;
            for (const SmallButton *button : shown)
                width += button->widthFor(candidate) + candidate.spacing;
            return width;
        },
        paneWidth - 2 * _sidePadding);
    m_buttonRow->setSpacing(look.spacing);
    // Hidden tiles keep their old look; they get the current one in the refresh that shows them.
    for (SmallButton *button : shown)
        button->setLook(look);
}

// Loading is tested before the count, so the empty text does not appear while the notes are still
// being read. The model keeps its rows during loading.
void NoteListPane::_refreshBody(bool spaceSelected)
{
    const HomeLists &lists = m_state->lists();
    if (lists.loading()) {
        m_body->setCurrentWidget(m_ring);
        return;
    }
    if (lists.visibleCount() == 0) {
        // The text depends on whether a search is active and whether a Space is selected.
        m_empty->setText(NoteListRules::emptyText(lists.query().has_value(), spaceSelected));
        m_body->setCurrentWidget(m_empty);
        m_model->clear();
        return;
    }
    NoteRowContext context;
    if (const std::optional<Note> &selected = lists.selectedNote())
        context.selectedUuid = selected->uuid;
    context.activeProject = lists.activeProject();
    // Lets the rows find a Space's name by its uuid without searching the project list for each
    // note.
    for (const Project &project : lists.projects())
        context.projectNames.insert(project.uuid, project.name);
    // The clock is read once, so all rows are given the same moment as now.
    context.nowMs = Clock::instance().nowMs();
    // The count and the notes read so far are passed separately, since the list can be longer than
    // what has been read.
    m_model->setList(&m_state->db(), lists.listOptions(), lists.visibleCount(), lists.visibleNotes(), lists.listRead(),
                     context);
    // The list comes to the front only after the model is filled, so rows of the earlier list are
    // not shown first.
    m_body->setCurrentWidget(m_list);
}

// The strings set as data are the link to _openRowMenu, which compares the chosen one with the
// same words; a new entry needs a branch there.
QMenu *NoteListPane::createRowMenu(const Note &note, QWidget *parent)
{
    auto *menu = new PopupMenu(parent);
    QAction *pin = menu->addAction(
        LineGlyph::icon(note.pinned ? LineGlyphKind::Pin : LineGlyphKind::PinOutline, Pal::text(), 16),
        note.pinned ? trPair(QStringLiteral("取消置顶"), QStringLiteral("Unpin"))
                    : trPair(QStringLiteral("置顶"), QStringLiteral("Pin")));
    pin->setData(QStringLiteral("pin"));
    // Only a memo can be turned into an article, so other kinds have no such entry.
    if (note.kind == NoteKind::Memo) {
        QAction *upgrade = menu->addAction(LineGlyph::icon(LineGlyphKind::Document, Pal::text(), 16),
                                           trPair(QStringLiteral("转成文章"), QStringLiteral("Convert to Article")));
        upgrade->setData(QStringLiteral("upgrade"));
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(LineGlyph::icon(LineGlyphKind::Bin, Pal::danger(), 16), L10n::deleteWord());
    remove->setData(QStringLiteral("delete"));
    PopupMenu::setDanger(remove);
    return menu;
}

void NoteListPane::_openRowMenu(int row, const QPoint &globalPos)
{
    if (!m_model->isRead(row))
        return;
    // A copy, because the menu stays open while events go on: a reload may move the rows, and the
    // row number could then mean another note.
    const Note note = m_model->noteAt(row);
    // The pane itself may be destroyed while the menu is open, so it is tested before any member
    // is used.
    QPointer<NoteListPane> self = this;
    m_list->setMenuOpenRow(note.uuid);
    const std::optional<QString> value = runMenu(createRowMenu(note, this), globalPos);
    if (!value || !self)
        return;
    m_list->setMenuOpenRow(std::nullopt);
    if (*value == QLatin1String("pin"))
        m_listActions->togglePin(note);
    else if (*value == QLatin1String("upgrade"))
        Q_EMIT upgradeRequested(note);
    else if (*value == QLatin1String("delete"))
        m_listActions->deleteNote(note);
}

// The entries and their values come from NoteListRules, so this only turns them into actions. With
// the state gone, the rules get an empty project list.
QMenu *NoteListPane::createSpaceMenu(const Project &project, QWidget *parent) const
{
    auto *menu = new PopupMenu(parent);
    for (const SpaceMenuItem &item :
         NoteListRules::spaceMenu(m_state ? m_state->lists().projects() : QList<Project>(), project))
        menu->addAction(item.text)->setData(item.value);
    return menu;
}

void NoteListPane::_openSpaceMenu()
{
    // The Space is copied before the menu opens; the chosen action applies to it even if the
    // selection changes meanwhile.
    const std::optional<Project> space = m_state ? m_state->lists().activeProject() : std::nullopt;
    if (!space)
        return;
    QPointer<NoteListPane> self = this;
    // The menu opens at the button's left edge, 2 px below it.
    const std::optional<QString> value =
        runMenu(createSpaceMenu(*space, this), m_spaceMenu->mapToGlobal(QPoint(0, m_spaceMenu->height() + 2)));
    if (!value || !self || value->isEmpty())
        return;
    // Copying the path is the one entry handled here; any other value goes out with the Space for
    // the receiver of the signal to act on.
    if (value == QLatin1String("copy_path"))
        m_listActions->copyWorkspacePath(trimText(space->workspacePath));
    else
        Q_EMIT spaceActionRequested(*value, *space);
}
