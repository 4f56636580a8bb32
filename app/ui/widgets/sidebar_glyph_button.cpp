/*
 * Paints a fixed square button by hand: a rounded background while hovered or pressed, then the
 * glyph centred on it in an ink chosen by state and look.
 */
#include "app/ui/widgets/sidebar_glyph_button.h"

#include "app/ui/theme/pal.h"

#include <QPainter>

SidebarGlyphButton::SidebarGlyphButton(LineGlyphKind kind, int size, int glyphSize, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_glyphSize(glyphSize)
    , m_look(look)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which paintEvent relies on to show a change of
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void SidebarGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse() || isDown();
    const bool accent = m_look == Look::Accent;
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent ? Pal::accentTint() : Pal::cardAlt());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor ink = !hovered ? Pal::meta() : accent ? Pal::accentText() : Pal::text();
    // One offset serves both axes because the button is square: size 22 with glyph 12 gives 5.
    const double offset = (width() - m_glyphSize) / 2.0;
    LineGlyph::paint(painter, QRectF(offset, offset, m_glyphSize, m_glyphSize), m_kind, ink);
}
