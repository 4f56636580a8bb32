#pragma once

#include "app/ui/widgets/line_glyph.h"

#include <QAbstractButton>

// A small square button of one glyph: the glyph in the muted colour, and
// under the pointer a rounded background with the glyph drawn stronger.
class SidebarGlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        Quiet,  // hover: the card colour, the glyph in the text colour
        Accent, // hover: the accent tint, the glyph in the accent colour
    };

    SidebarGlyphButton(LineGlyphKind kind, int size, int glyphSize, Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineGlyphKind m_kind;
    int m_glyphSize;
    Look m_look;
};
