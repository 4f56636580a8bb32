#pragma once

#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/inline_text_layout.h"
#include "app/ui/markdown/math_view.h"

#include <QString>
#include <memory>
#include <vector>

// The selectable text of one block (or table cell) of the Markdown view:
// its inline runs styled from a base look, formulas typeset in place (their
// TeX in monospace until typeset or when it does not parse) and strike
// lines over struck runs.
class BlockText {
public:
    BlockText(const QString &source, const TextLook &look, Qt::Alignment alignment = Qt::AlignLeft);
    // Code: no inline markup, no wrapping, the given format ranges.
    BlockText(const QString &code, const QFont &font, const QColor &color, double lineHeight,
              const QList<QTextLayout::FormatRange> &formats);
    Q_DISABLE_COPY_MOVE(BlockText)

    InlineTextLayout &layout() { return m_layout; }
    const InlineTextLayout &layout() const { return m_layout; }
    const InlineSpans &spans() const { return m_spans; }
    bool hasFormulas() const { return !m_spans.formulas.isEmpty(); }
    // Asks for the formulas' pictures again; true when any changed.
    bool refreshFormulas();

private:
    void _placeFormulas();

    InlineSpans m_spans;
    TextLook m_look;
    InlineTextLayout m_layout;
    std::vector<std::unique_ptr<MathView>> m_formulas;
};
