#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// Small line icons of the settings dialog and the trash, in one colour.
enum class LineGlyphKind {
    Sliders,
    Sparkle,
    AgentHead,
    BookmarkPlus,
    Sync,
    Bin,
    Moon,
    Sun,
    AutoBrightness,
    Close,
    Folder,
    Bolt,
    Page,
    Tree,
    Search,
    Restore,
    DeleteForever,
    Info,
    Alert,
};

// A square icon of one glyph. It takes no mouse input, so it can sit inside
// a clickable row.
class LineGlyph : public QWidget {
    Q_OBJECT
public:
    LineGlyph(LineGlyphKind kind, int size, QWidget *parent = nullptr);

    LineGlyphKind kind() const { return m_kind; }
    void setColor(const QColor &color);

    // Draws kind into box, scaled from a 24-unit design grid.
    static void paint(QPainter &painter, const QRectF &box, LineGlyphKind kind, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineGlyphKind m_kind;
    QColor m_color;
};
