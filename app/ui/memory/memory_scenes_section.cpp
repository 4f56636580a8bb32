/*
 * Draws the sidebar's list of memory scenes from state held elsewhere: the scenes and the active
 * uuid come from DesktopHomeState, the collapsed flag from MemoryScenesActions. Clicks go to the
 * actions object, and the change signals of both objects lead back to refresh(), which sets the
 * header, chooses between link and list, and makes the rows again. Both objects are held by
 * reference, so they must outlive this widget.
 */
#include "app/ui/memory/memory_scenes_section.h"

#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/memory/memory_scene_messages.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/memory/memory_scenes_actions.h"
#include "app/ui/widgets/sidebar_glyph_button.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/widgets/sidebar_section_parts.h"
#include "app/ui/widgets/thin_scroll_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

struct MemoryScenesSection::Parts : SidebarSectionFrame {};

MemoryScenesSection::MemoryScenesSection(DesktopHomeState &state, MemoryScenesActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(actions)
    , d(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("MemoryScenesSection"));
    // The frame builder returns the base type, so only the base part of Parts is assigned.
    static_cast<SidebarSectionFrame &>(*d) = makeSidebarSectionFrame(this, QStringLiteral("memory"));
    d->header->onToggle = [this] { m_actions.toggleCollapsed(); };

    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle.
    connect(d->add, &QAbstractButton::clicked, this, [this] { m_actions.createMemoryScene(); });
    connect(d->empty, &QAbstractButton::clicked, this, [this] { m_actions.createMemoryScene(); });
    connect(&m_state, &DesktopHomeState::changed, this, &MemoryScenesSection::refresh);
    connect(&m_actions, &MemoryScenesActions::collapsedChanged, this, &MemoryScenesSection::refresh);
    rebuild();
}

// Defined here because unique_ptr needs the complete Parts type to delete it.
MemoryScenesSection::~MemoryScenesSection() = default;

void MemoryScenesSection::setMaxListHeight(int height)
{
    if (height == m_maxListHeight)
        return;
    m_maxListHeight = height;
    _fitListHeight();
}

void MemoryScenesSection::rebuild()
{
    d->add->setToolTip(trPair(QStringLiteral("新建记忆场景"), QStringLiteral("New Memory Scene")));
    d->empty->setText(trPair(QStringLiteral("+ 新建记忆场景"), QStringLiteral("+ New Memory Scene")));
    styleThinScrollBar(d->list.area->verticalScrollBar(), 3);
    refresh();
    // findChildren searches recursively, so nested widgets are repainted as well.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void MemoryScenesSection::refresh()
{
    const int count = int(m_state.lists().memoryScenes().size());
    const bool collapsed = m_actions.collapsed();
    d->header->label = MemorySceneMessages::sectionLabel(collapsed, count);
    d->header->open = !collapsed;
    d->header->update();
    // At most one of the two shows: with no scenes the link, with three the list, and while
    // collapsed neither.
    d->empty->setVisible(!collapsed && count == 0);
    d->list.area->setVisible(!collapsed && count > 0);
    _buildRows();
}

void MemoryScenesSection::_buildRows()
{
    clearSectionRows(m_rows, d->list.column);
    const std::optional<QString> &active = m_state.lists().activeMemorySceneUuid();
    for (const MemoryScene &scene : m_state.lists().memoryScenes()) {
        // With no active scene the optional is empty and equals no uuid, so no row is marked.
        auto *row = new MemorySceneNavRow(scene, active == scene.uuid, d->list.content);
        // The click handler outlives this loop, so it captures its own copy of the uuid.
        const QString uuid = scene.uuid;
        connect(row, &QAbstractButton::clicked, this, [this, uuid] { m_actions.selectMemoryScene(uuid); });
        d->list.column->addWidget(row);
        m_rows.append(row);
    }
    _fitListHeight();
}

void MemoryScenesSection::_fitListHeight()
{
    const int spacing = d->list.column->spacing();
    // Each row counts one spacing, the last included. If row and spacing made 30 together, 5 rows
    // would take 150, while 10 would need 300 and be cut to the default limit of 224, leaving the
    // rest to scrolling.
    const int content = int(m_rows.size()) * (MemorySceneNavRow::rowHeight + spacing);
    // The lower bound keeps a negative limit from reaching setFixedHeight.
    d->list.area->setFixedHeight(std::max(0, std::min(content, m_maxListHeight)));
}

QString MemoryScenesSection::headerText() const
{
    return d->header->label;
}

QWidget *MemoryScenesSection::header() const
{
    return d->header;
}

QAbstractButton *MemoryScenesSection::headerAddButton() const
{
    return d->add;
}

QAbstractButton *MemoryScenesSection::emptyLink() const
{
    return d->empty;
}

QScrollArea *MemoryScenesSection::listArea() const
{
    return d->list.area;
}
