#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

// The small line icons of the sidebar, drawn in one colour.
enum class SidebarGlyphKind {
    Bolt,
    Moon,
    Sun,
    Sync,
    MoreVertical,
    Gear,
    AgentHead,
    Close,
    Plus,
    ChevronRight,
    ChevronDown,
    Folder,
    Pencil,
    ToTop,
    Archive,
    Unarchive,
    Bin,
    SubArrow,
};

// A square icon of one glyph. It takes no mouse input, so it can sit inside
// a clickable row.
class SidebarGlyph : public QWidget {
    Q_OBJECT
public:
    SidebarGlyph(SidebarGlyphKind kind, int size, QWidget *parent = nullptr);

    SidebarGlyphKind kind() const { return m_kind; }
    void setKind(SidebarGlyphKind kind);
    void setColor(const QColor &color);

    // Draws kind into box, scaled from a 24-unit design grid.
    static void paint(QPainter &painter, const QRectF &box, SidebarGlyphKind kind, const QColor &color);
    // The glyph as an icon of size x size logical pixels (sharp on
    // high-density screens), for menus.
    static QIcon icon(SidebarGlyphKind kind, const QColor &color, int size = 14);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarGlyphKind m_kind;
    QColor m_color;
};
