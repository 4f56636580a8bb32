/*
 * Builds the content of one text block and hands it to an InlineTextLayout. Markdown source is
 * parsed into runs, flattened into spans and given a MathView per formula; code skips all that and
 * takes its formats ready-made. When a formula's picture changes, the inline objects are set
 * again, which discards the line layout, so layout() must run before the next paint.
 */
#include "app/ui/markdown/block_text.h"

#include "app/data/markdown/inline_markdown.h"
#include "app/ui/theme/pal.h"

BlockText::BlockText(const QString &source, const TextLook &look, Qt::Alignment alignment)
    : m_spans(InlineSpans::fromRuns(parseInline(source), look))
    , m_look(look)
{
    QList<QTextLayout::FormatRange> formats = m_spans.formats;
    QTextLayout::FormatRange base;
    base.start = 0;
    base.length = int(m_spans.text.size());
    base.format.setForeground(look.color);
    // The base colour goes first so that the run formats after it win where they overlap.
    formats.prepend(base);
    m_layout.setContent(m_spans.text, lookFont(look.size, look.weight), formats, look.size * look.lineHeight,
                        alignment, true);
    if (!m_spans.strikes.isEmpty())
        m_layout.setStrikes(m_spans.strikes, Pal::meta(), strikeWidth(look.size));
    for (const InlineSpans::Formula &formula : m_spans.formulas)
        m_formulas.push_back(std::make_unique<MathView>(formula.tex, look.size, look.color, false));
    _placeFormulas();
}

BlockText::BlockText(const QString &code, const QFont &font, const QColor &color, double lineHeight,
                     const QList<QTextLayout::FormatRange> &formats)
{
    m_spans.text = code;
    m_look.color = color;
    // The font must be sized in pixels: pixelSize() is -1 for one sized in points, and the line
    // height is derived from it.
    m_look.size = font.pixelSize();
    QList<QTextLayout::FormatRange> all = formats;
    QTextLayout::FormatRange base;
    base.start = 0;
    base.length = int(code.size());
    base.format.setForeground(color);
    all.prepend(base);
    m_layout.setContent(code, font, all, font.pixelSize() * lineHeight, Qt::AlignLeft, false);
}

void BlockText::_placeFormulas()
{
    if (m_formulas.empty())
        return;
    QList<InlineTextLayout::InlineObject> objects;
    for (size_t i = 0; i < m_formulas.size(); ++i) {
        // Views and span formulas share their index. The callback keeps the raw pointer, which
        // stays good because each view has its own heap allocation.
        const MathView *view = m_formulas[i].get();
        objects.append({m_spans.formulas[int(i)].position, view->size(),
                        [view](QPainter &painter, const QRectF &rect) { view->paint(painter, rect); }});
    }
    m_layout.setInlineObjects(std::move(objects));
}

bool BlockText::refreshFormulas()
{
    bool changed = false;
    // refresh() stands left of the || so that it runs for every formula, even after one has
    // changed.
    for (const auto &formula : m_formulas)
        changed = formula->refresh() || changed;
    if (changed)
        _placeFormulas();
    return changed;
}
