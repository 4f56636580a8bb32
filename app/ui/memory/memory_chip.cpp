/*
 * Sizes and paints a checkable button by hand; sizeHint and paintEvent must agree on padding,
 * glyph cell and gap, or labels get cut short.
 */
#include "app/ui/memory/memory_chip.h"

#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QPainter>

namespace {

constexpr int _height = 30;
constexpr int _padX = 10;
constexpr int _glyphSize = 16;
constexpr int _glyphGap = 5;

} // namespace

MemoryChip::MemoryChip(QChar glyph, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(fontWithPixelSize(font(), 12));
}

QSize MemoryChip::sizeHint() const
{
    const int glyph = m_glyph.isNull() ? 0 : _glyphSize + _glyphGap;
    // With a glyph, a label 40 px wide gives 20 + 21 + 40 = 81 px; without one, 60 px.
    return {2 * _padX + glyph + QFontMetrics(font()).horizontalAdvance(text()), _height};
}

void MemoryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QColor ink = selected ? Pal::accentText() : Pal::text();
    painter.setPen(QPen(selected ? Pal::accent() : Pal::border(), 1));
    painter.setBrush(selected ? Pal::accentTint() : (underMouse() ? Pal::cardAlt() : Qt::transparent));
    // A 1 px pen straddles the path, so the half-pixel inset keeps the border sharp and inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    int x = _padX;
    if (!m_glyph.isNull()) {
        painter.setFont(memoryIconFont(_glyphSize));
        painter.setPen(selected ? Pal::accentText() : Pal::meta());
        painter.drawText(QRect(x, 0, _glyphSize, height()), Qt::AlignCenter, QString(m_glyph));
        x += _glyphSize + _glyphGap;
    }
    painter.setFont(font());
    painter.setPen(ink);
    // At the hinted 81 px this leaves 81 - 31 - 10 + 1 = 41 px for a 40 px label, so elision
    // starts when the chip is squeezed narrower.
    painter.drawText(QRect(x, 0, width() - x - _padX + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - x - _padX + 1));
}
