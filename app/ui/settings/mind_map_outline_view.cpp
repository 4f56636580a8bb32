/*
 * Turns a mind map tree into a column of labels, one per node, by walking it depth first, so that
 * each parent stands directly above its first child.
 */
#include "app/ui/settings/mind_map_outline_view.h"

#include "app/ui/theme/display_text.h"
#include "app/ui/theme/pal.h"

#include <QLabel>
#include <QVBoxLayout>

MindMapOutlineView::MindMapOutlineView(const MindMapNode &root, int fontPx, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _addNode(root, fontPx);
}

void MindMapOutlineView::_addNode(const MindMapNode &node, int fontPx)
{
    const bool central = node.depth == 0;
    // An untitled node falls back to its link label when it has one; otherwise its row stays
    // without a title.
    const QString title = displayText(node.title.isEmpty() && node.linkLabel ? *node.linkLabel : node.title);
    auto *row = new QLabel(central ? title : QStringLiteral("•  ") + title);
    row->setObjectName(QStringLiteral("mindMapOutlineRow"));
    row->setProperty("depth", node.depth);
    row->setTextFormat(Qt::PlainText);
    row->setWordWrap(true);
    row->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                           .arg(Pal::text().name(QColor::HexArgb))
                           .arg(central ? fontPx + 3 : fontPx)
                           .arg(central ? 700 : 400));
    // First branches start level with the central node: depth 1 gives 0 pixels, depth 3 gives 44.
    row->setContentsMargins(central ? 0 : (node.depth - 1) * kIndentStep, central ? 0 : 1, 0, central ? 6 : 1);
    layout()->addWidget(row);
    for (const MindMapNode &child : node.children)
        _addNode(child, fontPx);
}
