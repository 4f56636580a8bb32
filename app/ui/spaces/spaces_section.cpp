/*
 * Shows the Spaces in the sidebar and turns clicks, drops and menu choices into calls on
 * SpacesActions. Nothing is edited here: the actions and the home state signal a change, refresh()
 * reads both again, and _buildRows() replaces the Space rows with new ones. That round trip is put
 * off while a row is being dragged and made up for when the drag ends. The hovered Space is kept
 * by uuid in m_hovered, so it outlives the row widgets.
 */
#include "app/ui/spaces/spaces_section.h"

#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/widgets/sidebar_drop_target.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/widgets/sidebar_glyph_button.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/widgets/sidebar_section_parts.h"
#include "app/ui/spaces/space_row.h"
#include "app/ui/spaces/spaces_actions.h"
#include "app/ui/spaces/spaces_tree_rules.h"
#include "app/ui/widgets/menu_choice.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/popup_menu.h"
#include "app/ui/widgets/thin_scroll_bar.h"
#include "app/ui/theme/ui_text.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

namespace {

constexpr int _groupHeight = 26;

// The row menu: the popup look on the sheet colour with taller items, and
// its dangerous item in the warning gold rather than red (deleting a Space
// loses nothing: its notes stay and it waits in the trash).
class SpaceContextMenu final : public PopupMenu {
public:
    explicit SpaceContextMenu(QWidget *parent)
        : PopupMenu(parent)
    {
        // Appended to the sheet the menu already has: of two equally specific style rules the
        // later one wins.
        setStyleSheet(styleSheet() + QStringLiteral("QMenu { background: %1; }"
                                                    "QMenu::item { padding: 9px 18px 9px 10px; }")
                                         .arg(Pal::sheet().name()));
    }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        // The base fills the option first; the gold set afterwards would otherwise be overwritten.
        PopupMenu::initStyleOption(option, action);
        if (!isDanger(action))
            return;
        // Which role the item text is painted with depends on the style and on whether the item is
        // selected, so each of these gets the gold.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                               QPalette::HighlightedText, QPalette::BrightText})
            option->palette.setColor(role, Pal::goldText());
    }
};

} // namespace

// Adds the archived group's row to the parts of the shared section frame. The header only declares
// the type, which keeps the frame's include out of it.
struct SpacesSection::Parts : SidebarSectionFrame {
    SidebarTextRow *archived = nullptr;
};

SpacesSection::SpacesSection(DesktopHomeState &state, SpacesActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(actions)
    , d(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("SpacesSection"));
    // Assigns only the base part of Parts. archived stays null until it is created below, which
    // has to happen before rebuild(), since _buildRows() uses it.
    static_cast<SidebarSectionFrame &>(*d) = makeSidebarSectionFrame(this, QStringLiteral("spaces"));
    d->header->drop.setRule([this](const QMimeData *mime) { return _acceptsOnHeader(mime); });
    d->header->onToggle = [this] { m_actions.toggleSection(); };
    d->header->onDrop = [this](const QMimeData *mime) {
        // No parent stands for the top level, the same value _acceptsOnHeader() tests the drop
        // with.
        m_actions.moveProjectToParent(SpaceRow::draggedSpace(mime), std::nullopt);
    };

    // Made once and kept, unlike the Space rows: it is not in m_rows, and _buildRows() only hides
    // it or puts it back in its place.
    d->archived = new SidebarTextRow(_groupHeight, 11, true, d->list.content);
    d->archived->setObjectName(QStringLiteral("spacesArchived"));

    connect(d->add, &QAbstractButton::clicked, this, [this] { m_actions.createProject(); });
    connect(d->empty, &QAbstractButton::clicked, this, [this] { m_actions.createProject(); });
    connect(d->archived, &QAbstractButton::clicked, this, [this] { m_actions.toggleArchived(); });
    connect(&m_state, &DesktopHomeState::changed, this, &SpacesSection::refresh);
    connect(&m_actions, &SpacesActions::treeChanged, this, &SpacesSection::refresh);
    // Sets the texts and builds the first rows, so it comes after every part exists.
    rebuild();
}

// Defined here because unique_ptr needs the complete Parts to delete it.
SpacesSection::~SpacesSection() = default;

void SpacesSection::setMaxListHeight(int height)
{
    if (height == m_maxListHeight)
        return;
    // A new limit only changes the height of the list; the rows stay as they are.
    m_maxListHeight = height;
    _fitListHeight();
}

void SpacesSection::rebuild()
{
    d->add->setToolTip(trPair(QStringLiteral("新建空间"), QStringLiteral("New Space")));
    d->empty->setText(trPair(QStringLiteral("+ 新建空间"), QStringLiteral("+ New Space")));
    d->header->dropLabel = trPair(QStringLiteral("松开移到顶层"), QStringLiteral("Drop to move to top"));
    styleThinScrollBar(d->list.area->verticalScrollBar(), 3);
    refresh();
    // Repaints the children whose text and state stayed the same too, so that a changed look
    // reaches them.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void SpacesSection::refresh()
{
    // Building rows now would replace the very row the drag started from. However many changes
    // arrive meanwhile, the flag leads to a single refresh at the end.
    if (m_dragRunning) {
        m_refreshAfterDrag = true;
        return;
    }
    const QList<Project> &projects = m_state.lists().projects();
    const bool collapsed = m_actions.sectionCollapsed();
    d->header->label = SpacesTreeRules::headerLabel(projects, collapsed);
    d->header->open = !collapsed;
    d->header->update();
    // Collapsed hides both the link and the list; open shows exactly one of them. Archived Spaces
    // count as well, so with nothing but archived ones the list appears, holding the archived row,
    // and not the link.
    d->empty->setVisible(!collapsed && projects.isEmpty());
    d->list.area->setVisible(!collapsed && !projects.isEmpty());
    _buildRows();
}

void SpacesSection::_buildRows()
{
    clearSectionRows(m_rows, d->list.column);

    const SpacesTreeRules::Rows rows =
        SpacesTreeRules::rows(m_state.lists().projects(), m_actions.expanded(), m_actions.archivedOpen());
    for (const ProjectTreeNode &node : rows.active)
        d->list.column->addWidget(_addRow(node, false));
    // _fitListHeight() later goes by the visibility set here, so it is set in both cases.
    d->archived->setVisible(rows.archivedCount > 0);
    if (rows.archivedCount > 0) {
        d->archived->setText(SpacesTreeRules::archivedLabel(rows.archivedCount));
        d->archived->setChecked(m_actions.archivedOpen());
        // The order of the addWidget() calls is the display order: active rows, this row, then the
        // archived ones.
        d->list.column->addWidget(d->archived);
    }
    for (const ProjectTreeNode &node : rows.archived)
        d->list.column->addWidget(_addRow(node, true));
    _fitListHeight();
}

SpaceRow *SpacesSection::_addRow(const ProjectTreeNode &node, bool dimmed)
{
    const QString uuid = node.project.uuid;
    SpaceRow::Look look;
    look.selected = m_state.lists().activeProjectUuid() == uuid;
    look.dimmed = dimmed;
    look.expanded = m_actions.expanded().contains(uuid);
    look.mayAddChild = SpacesTreeRules::mayAddChild(node);
    look.pendingCount = m_state.lists().pendingProposalCounts().value(uuid);
    auto *row = new SpaceRow(node, look, d->list.content);
    row->setObjectName(QStringLiteral("spaceRow"));
    // The new row takes over the highlight of the row it replaces.
    row->setHovered(m_hovered == uuid);
    // Archived rows get no drop rule. This matters for notes: canDropProject() refuses an archived
    // target by itself, while canDropNoteToProject() does not look at the status.
    if (!dimmed)
        row->setDropRule([this, uuid](const QMimeData *mime) { return _acceptsOnRow(mime, uuid); });
    // The handlers capture copies, not references into node, because the lists in _buildRows() are
    // gone by the time a signal arrives.
    const Project project = node.project;
    connect(row, &SpaceRow::clicked, this, [this, uuid] { m_actions.filterByProject(uuid); });
    connect(row, &SpaceRow::chevronClicked, this, [this, uuid] { m_actions.toggleExpanded(uuid); });
    connect(row, &SpaceRow::addChildClicked, this, [this, uuid] { m_actions.createProject(uuid); });
    connect(row, &SpaceRow::contextMenuRequested, this, [this, node](const QPoint &at) { _openContextMenu(node, at); });
    // Cleared only while m_hovered still names this row: if the pointer goes from A to B and B's
    // enter is reported first, A's late leave must not wipe B.
    connect(row, &SpaceRow::hoverChanged, this, [this, row, uuid](bool hovered) {
        if (hovered)
            m_hovered = uuid;
        else if (m_hovered == uuid)
            m_hovered.clear();
        row->setHovered(hovered);
    });
    connect(row, &SpaceRow::dropped, this, [this, project](const QMimeData *mime) { _droppedOnRow(mime, project); });
    connect(row, &SpaceRow::dragStarted, this, [this] { m_dragRunning = true; });
    connect(row, &SpaceRow::dragFinished, this, [this] {
        // Reset before refresh(), which would otherwise just note the request again and return.
        m_dragRunning = false;
        if (std::exchange(m_refreshAfterDrag, false))
            refresh();
    });
    m_rows.append(row);
    return row;
}

void SpacesSection::_fitListHeight()
{
    // Counted from what the list holds, not from visibility: rows added to a
    // shown list only show once the event loop runs.
    const int spacing = d->list.column->spacing();
    // Each row counts with one spacing. With the default limit of 224, a content of 150 gives a
    // list 150 high, and a content of 300 gives 224 and scrolls.
    int content = int(m_rows.size()) * (SpaceRow::rowHeight + spacing);
    // isHidden() is false for a row that is merely inside a parent not shown yet; isVisible()
    // would be false there too and leave the row out of the height.
    if (!d->archived->isHidden())
        content += _groupHeight + spacing;
    d->list.area->setFixedHeight(std::min(content, m_maxListHeight));
}

bool SpacesSection::_acceptsOnRow(const QMimeData *mime, const QString &uuid) const
{
    // A dragged Space decides alone; only without one is the data read as a note.
    const QString space = SpaceRow::draggedSpace(mime);
    if (!space.isEmpty())
        return SpacesTreeRules::canDropProject(m_state.lists().projects(), space, uuid);
    const std::optional<Note> note = SidebarArticlesDrop::draggedNote(m_state.lists(), mime);
    return note && SpacesTreeRules::canDropNoteToProject(*note, uuid);
}

bool SpacesSection::_acceptsOnHeader(const QMimeData *mime) const
{
    const QString space = SpaceRow::draggedSpace(mime);
    // A note carries no Space uuid and is refused here, as the top level takes only Spaces.
    return !space.isEmpty() && SpacesTreeRules::canDropProject(m_state.lists().projects(), space, std::nullopt);
}

void SpacesSection::_droppedOnRow(const QMimeData *mime, const Project &project)
{
    // Tells Space and note apart in the same order as _acceptsOnRow(), so what was accepted is
    // also what gets moved. The rules are not checked again.
    const QString space = SpaceRow::draggedSpace(mime);
    if (!space.isEmpty()) {
        m_actions.moveProjectToParent(space, project.uuid);
        return;
    }
    if (const std::optional<Note> note = SidebarArticlesDrop::draggedNote(m_state.lists(), mime))
        m_actions.dropNoteToProject(*note, project);
}

QMenu *SpacesSection::createContextMenu(const ProjectTreeNode &node, QWidget *parent) const
{
    // Keyed by the values SpacesTreeRules::contextMenu() gives out. "archive" is left out on
    // purpose of the lookup: it falls to the default glyph, and an archived Space switches it to
    // Unarchive.
    static const QHash<QString, LineGlyphKind> icons = {
        {QStringLiteral("new_sub"), LineGlyphKind::Plus},
        {QStringLiteral("edit"), LineGlyphKind::Pencil},
        {QStringLiteral("to_root"), LineGlyphKind::ToTop},
        {QStringLiteral("delete"), LineGlyphKind::Bin},
    };
    auto *menu = new SpaceContextMenu(parent);
    for (const SpacesTreeRules::MenuItem &item : SpacesTreeRules::contextMenu(node)) {
        LineGlyphKind glyph = icons.value(item.value, LineGlyphKind::Archive);
        if (item.value == QLatin1String("archive") && node.project.status == ProjectStatus::Archived)
            glyph = LineGlyphKind::Unarchive;
        QAction *action =
            menu->addAction(LineGlyph::icon(glyph, item.danger ? Pal::goldText() : Pal::meta()), item.text);
        // The value travels in the action's data and ends up in SpacesActions::runMenuAction(), so
        // it must not be a translated text.
        action->setData(item.value);
        if (item.danger)
            PopupMenu::setDanger(action);
    }
    return menu;
}

void SpacesSection::_openContextMenu(const ProjectTreeNode &node, const QPoint &globalPos)
{
    // runMenu() returns only after the menu closes, and events are handled meanwhile. The section
    // may be destroyed by then, so self is checked before any member is touched.
    QPointer<SpacesSection> self(this);
    const std::optional<QString> value = runMenu(createContextMenu(node, this), globalPos);
    if (!self)
        return;
    // Done before looking at the choice, so that a dismissed menu corrects the highlight too.
    _hoverFromPointer();
    if (!value || value->isEmpty())
        return;
    m_actions.runMenuAction(*value, node.project);
}

void SpacesSection::_hoverFromPointer()
{
    // An open menu holds the pointer: the row it was opened from gets no
    // leave when the pointer moves away meanwhile, so it is asked afresh.
    const QPoint pointer = QCursor::pos();
    // Cleared first, so it stays empty when the pointer is over none of the rows.
    m_hovered.clear();
    for (SpaceRow *row : std::as_const(m_rows)) {
        const bool over = row->isVisible() && row->rect().contains(row->mapFromGlobal(pointer));
        if (over)
            m_hovered = row->node().project.uuid;
        row->setHovered(over);
    }
}

QString SpacesSection::headerText() const
{
    return d->header->label;
}

QWidget *SpacesSection::header() const
{
    return d->header;
}

QAbstractButton *SpacesSection::headerAddButton() const
{
    return d->add;
}

QAbstractButton *SpacesSection::emptyLink() const
{
    return d->empty;
}

QAbstractButton *SpacesSection::archivedToggle() const
{
    return d->archived;
}

QScrollArea *SpacesSection::listArea() const
{
    return d->list.area;
}

// Finds only Spaces that have a row at present: one in a closed branch or in the closed archived
// group gives null.
SpaceRow *SpacesSection::row(const QString &uuid) const
{
    for (SpaceRow *row : m_rows) {
        if (row->node().project.uuid == uuid)
            return row;
    }
    return nullptr;
}
