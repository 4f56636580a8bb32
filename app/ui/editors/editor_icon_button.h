#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QAbstractButton>

// The small square button of the editors' headers: a 16 px glyph with 6 px
// around it, a rounded highlight while hovered or pressed, the tooltip on
// hover. The glyph is drawn in the accent text colour when active, else in
// the meta colour.
class QPainter;

class EditorIconButton : public QAbstractButton, public Rebuildable {
    Q_OBJECT
public:
    enum class Glyph {
        Expand,    // enter fullscreen
        Collapse,  // leave fullscreen
        Speaker,   // read aloud
        Stop,      // stop reading
        Document,  // convert to article
        Star,      // set as main document
        StarFilled, // unset as main document
        Outline,    // the document's headings
        Export,     // export a document
        SplitPane,  // source beside preview
        Code,       // Markdown source
        Book,       // paper reader
        Sparkle     // add to a memory scene
    };

    explicit EditorIconButton(Glyph glyph, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    bool isActive() const { return m_active; }
    // Changes the look; the action stays connected.
    void setLook(Glyph glyph, const QString &tooltip, bool active = false);

    QSize sizeHint() const override;
    void rebuild() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    bool m_active = false;
};

// Draws glyph in colour in a 16 x 16 box at the painter's origin.
void drawEditorGlyph(QPainter &painter, EditorIconButton::Glyph glyph, const QColor &colour);
// Draws the rounded highlight of a header button while it is hovered or
// pressed.
void drawEditorButtonHover(QPainter &painter, const QAbstractButton &button);
