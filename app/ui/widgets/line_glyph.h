#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

// The application's small line icons, each drawn in one colour on a 24-unit
// design grid. One painter serves the sidebar, the note list, the settings
// dialog, the trash and the device rows, so a shape looks the same wherever
// it appears.
enum class LineGlyphKind {
    // Navigation and chrome
    Bolt,
    Folder,
    Document,
    NewDocument,
    MindMap,
    Book,
    Tree,
    Star,
    Pin,
    PinOutline,
    Link,
    Copy,
    Search,
    Close,
    Plus,
    More,
    MoreVertical,
    ChevronRight,
    ChevronDown,
    SubArrow,
    Gear,
    Sliders,
    // Actions
    Pencil,
    ToTop,
    Archive,
    Unarchive,
    Bin,
    DeleteForever,
    Restore,
    Import,
    Sync,
    Mic,
    Stop,
    // Topics
    Sparkle,
    AgentHead,
    BookmarkPlus,
    Moon,
    Sun,
    AutoBrightness,
    Info,
    Alert,
    // Showing and hiding a secret
    Eye,
    EyeOff,
    // The device a row names.
    Laptop,
    Phone,
};

// A square icon of one glyph. It takes no mouse input, so it can sit inside
// a clickable row.
class LineGlyph : public QWidget {
    Q_OBJECT
public:
    LineGlyph(LineGlyphKind kind, int size, QWidget *parent = nullptr);

    LineGlyphKind kind() const { return m_kind; }
    void setKind(LineGlyphKind kind);
    void setColor(const QColor &color);

    // Draws kind into box, scaled from the 24-unit design grid.
    static void paint(QPainter &painter, const QRectF &box, LineGlyphKind kind, const QColor &color);
    // The glyph as an icon of size x size logical pixels, sharp on
    // high-density screens (menus, buttons).
    static QIcon icon(LineGlyphKind kind, const QColor &color, int size = 16);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineGlyphKind m_kind;
    QColor m_color;
};
