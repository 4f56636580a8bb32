/*
 * Lets the user choose a note's Space through a pill button and a popup menu. projectPickerItems()
 * turns the Spaces into a flat list of rows, the menu makes one widget for each and emits the
 * chosen row's value, and the pill passes that on as an optional uuid. A pick does not change the
 * pill itself: its label follows the next setSpaces().
 */
#include "app/ui/editors/project_picker.h"

#include "app/common/tr.h"
#include "app/data/notes/project_tree.h"
#include "app/ui/theme/pal.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int _rowHeight = 48;
constexpr int _dividerHeight = 9;
constexpr int _indentPerLevel = 12;
constexpr int _menuWidth = 260;
constexpr int _menuMaxRows = 8;
constexpr int _pillMaxWidth = 140;
constexpr int _pillHeight = 26;
constexpr int _folderWidth = 14;
constexpr double _menuRadius = 10;
constexpr int _menuInset = 6;

// A folder outline 14 x 11 with its top-left corner at origin.
void _drawFolder(QPainter &painter, const QPointF &origin, const QColor &colour)
{
    // A pen 1.3 wide paints 0.65 to either side of the path, so sides at 0.75 and 13.25 keep the
    // outline within its width of 14.
    QPainterPath folder;
    folder.moveTo(origin + QPointF(0.75, 1.5));
    folder.lineTo(origin + QPointF(5, 1.5));
    folder.lineTo(origin + QPointF(6.5, 3));
    folder.lineTo(origin + QPointF(13.25, 3));
    folder.lineTo(origin + QPointF(13.25, 11));
    folder.lineTo(origin + QPointF(0.75, 11));
    folder.closeSubpath();
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(folder);
}

QFont _sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// One choosable row of the menu.
class PickerRow : public QAbstractButton {
public:
    PickerRow(const ProjectPickerItem &item, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(item)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(_rowHeight);
        setText(item.label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor hover = Pal::text();
            hover.setAlphaF(isDown() ? 0.12 : 0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 6, 6);
        }
        using Type = ProjectPickerItem::Type;
        QColor mark = Pal::meta();
        QColor name = Pal::text();
        // The current row takes the accent colour whatever its type; otherwise archived rows are
        // dim and the row for no Space uses the meta colour. The menu builds no PickerRow for a
        // divider, so that case only completes the switch.
        switch (m_item.type) {
        case Type::NoSpace:
            name = m_item.current ? Pal::accentText() : Pal::meta();
            break;
        case Type::Space:
            if (m_item.current)
                mark = name = Pal::accentText();
            break;
        case Type::Archived:
            mark = name = m_item.current ? Pal::accentText() : Pal::dim();
            break;
        case Type::Divider:
            break;
        }
        // At depth 2 the folder starts at 16 + 2 * 12 = 40 and the name at 40 + 14 + 8 = 62. The
        // row for no Space has no folder, so its name starts at 16.
        int x = 16 + m_item.depth * _indentPerLevel;
        if (m_item.type == Type::Space || m_item.type == Type::Archived) {
            _drawFolder(painter, QPointF(x, (height() - 12) / 2.0), mark);
            x += _folderWidth + 8;
        }
        painter.setFont(_sized(font(), 14, m_item.current ? QFont::DemiBold : QFont::Normal));
        painter.setPen(name);
        const QRect textRect(x, 0, width() - x - 14, height());
        const QString shown = painter.fontMetrics().elidedText(m_item.label, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    ProjectPickerItem m_item;
};

// The line between two groups of rows; a plain widget rather than a button, so it cannot be
// picked.
class DividerLine : public QWidget {
public:
    explicit DividerLine(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(_dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(12, height() / 2, width() - 24, 1), Pal::rule());
    }
};

} // namespace

QList<ProjectPickerItem> projectPickerItems(const std::optional<Project> &current, const QList<Project> &projects)
{
    using Type = ProjectPickerItem::Type;
    const QString currentUuid = current ? current->uuid : QString();
    QList<Project> active;
    QList<Project> archived;
    // Splitting comes before flattening, so depths and paths are worked out within each group
    // alone.
    for (const Project &project : projects)
        (project.status == ProjectStatus::Archived ? archived : active).append(project);

    QList<ProjectPickerItem> items;
    items.append({Type::NoSpace, QString::fromLatin1(ProjectPickerItem::noSpace),
                  trPair(u"不归属空间"_s, u"No Space"_s), 0, !current});
    // A default-built item is a divider. It is added only when its group has Spaces, so an empty
    // group leaves no stray line.
    if (!active.isEmpty())
        items.append(ProjectPickerItem());
    for (const ProjectTreeNode &node : ProjectTree::flatten(active)) {
        items.append({Type::Space, node.project.uuid, node.project.name, node.depth, node.project.uuid == currentUuid});
    }
    if (!archived.isEmpty())
        items.append(ProjectPickerItem());
    const QString suffix = trPair(u"（已归档）"_s, u" (Archived)"_s);
    for (const ProjectTreeNode &node : ProjectTree::flatten(archived)) {
        items.append({Type::Archived, node.project.uuid, node.path + suffix, 0, node.project.uuid == currentUuid});
    }
    return items;
}

ProjectPickerMenu::ProjectPickerMenu(const QList<ProjectPickerItem> &items, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_items(items)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The menu deletes itself on closing, so whoever keeps a pointer to it needs a guarded one, as
    // the pill does with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Dividers and rows add to the height until eight rows are in; the rest is reached by
    // scrolling. No Space, a divider and three Spaces give 4 * 48 + 9 = 201, and the insets make
    // it 213.
    int height = 0;
    int rowsShown = 0;
    for (const ProjectPickerItem &item : m_items) {
        if (item.type == ProjectPickerItem::Type::Divider) {
            column->addWidget(new DividerLine(list));
            // A null entry keeps m_buttons in step with m_items, so button() takes the same index
            // as items().
            m_buttons.append(nullptr);
            if (rowsShown < _menuMaxRows)
                height += _dividerHeight;
            continue;
        }
        auto *row = new PickerRow(item, list);
        const QString value = item.value;
        // The lambda holds its own copy of the value, as the loop is long over when a click comes.
        // picked() goes out before close(), which sets the menu's deletion going.
        connect(row, &QAbstractButton::clicked, this, [this, value] {
            Q_EMIT picked(value);
            close();
        });
        column->addWidget(row);
        m_buttons.append(row);
        if (rowsShown++ < _menuMaxRows)
            height += _rowHeight;
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches the list's background filling on, so this has to come after it; a
    // filled list would cover the rounded panel drawn in paintEvent().
    list->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(_menuInset, _menuInset, _menuInset, _menuInset);
    outer->addWidget(scroll);
    resize(_menuWidth, height + 2 * _menuInset);
}

QAbstractButton *ProjectPickerMenu::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void ProjectPickerMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Pal::border(), 0.8));
    painter.setBrush(Pal::popupBg());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _menuRadius, _menuRadius);
}

ProjectPickerPill::ProjectPickerPill(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    rebuild();
}

void ProjectPickerPill::setSpaces(const std::optional<Project> &current, const QList<Project> &projects)
{
    m_current = current;
    m_projects = projects;
    rebuild();
}

QString ProjectPickerPill::label() const
{
    return m_current ? m_current->name : trPair(u"归入空间"_s, u"Move to Space"_s);
}

ProjectPickerMenu *ProjectPickerPill::openMenu()
{
    // An open menu is closed before another is made; m_menu turns null by itself once its menu is
    // deleted.
    if (m_menu)
        m_menu->close();
    auto *menu = new ProjectPickerMenu(projectPickerItems(m_current, m_projects), this);
    m_menu = menu;
    connect(menu, &ProjectPickerMenu::picked, this, [this](const QString &value) {
        // The marker for no Space stays between menu and pill; listeners of the pill get an empty
        // optional instead.
        if (value == QLatin1String(ProjectPickerItem::noSpace))
            Q_EMIT picked(std::nullopt);
        else
            Q_EMIT picked(value);
    });
    // Below the pill, its right edge on the pill's, kept on the screen.
    QPoint at = mapToGlobal(QPoint(width() - menu->width(), height() + 4));
    // The inner qMax keeps the upper bound from falling below the lower one when the screen is
    // narrower than the menu. A menu that would pass the bottom edge goes 4 pixels above the pill
    // instead, but no higher than the top of the available area.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - menu->width())));
        if (at.y() + menu->height() > area.bottom())
            at.setY(qMax(area.top(), mapToGlobal(QPoint(0, 0)).y() - menu->height() - 4));
    }
    menu->move(at);
    menu->show();
    return menu;
}

QSize ProjectPickerPill::sizeHint() const
{
    const QFontMetrics metrics(_sized(font(), 13));
    const int text = metrics.horizontalAdvance(label());
    // A label 60 wide gives 10 + 14 + 6 + 60 + 12 = 102; one 120 wide would need 162 and is capped
    // at 140.
    return {qMin(_pillMaxWidth, 10 + _folderWidth + 6 + text + 12), _pillHeight};
}

void ProjectPickerPill::rebuild()
{
    setToolTip(trPair(u"归属空间"_s, u"Assign Space"_s));
    // The label may be longer or shorter now, so the layout has to ask sizeHint() again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

void ProjectPickerPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Pal::text();
    fill.setAlphaF(isDown() ? 0.12 : (underMouse() ? 0.08 : 0.04));
    painter.setPen(QPen(Pal::border(), 0.8));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QColor colour = m_current ? Pal::meta() : Pal::dim();
    _drawFolder(painter, QPointF(10, (height() - 12) / 2.0), colour);
    painter.setFont(_sized(font(), 13));
    painter.setPen(colour);
    const int x = 10 + _folderWidth + 6;
    // Keeps 10 free on the right where sizeHint() counted 12, so an uncapped label at its full
    // hinted width has 2 pixels to spare and is not elided.
    const QRect textRect(x, 0, width() - x - 10, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(label(), Qt::ElideRight, textRect.width()));
}
