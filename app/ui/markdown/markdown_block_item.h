#pragma once

#include "app/data/markdown/markdown_blocks.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

class BlockText;
class QPainter;
class QWidget;

// One block of the Markdown view: its parsed block, the spacing around it,
// how it lays out at a width and paints. The view lays the items out in a
// column and places their widgets (images) itself.
class MarkdownBlockItem {
public:
    // A selectable text inside the item and where its top-left lies in the
    // item's box.
    struct Text {
        BlockText *text = nullptr;
        QPointF origin{};
    };

    explicit MarkdownBlockItem(MdBlock block, double above = 0, double below = 0)
        : m_block(std::move(block))
        , m_above(above)
        , m_below(below)
    {
    }
    virtual ~MarkdownBlockItem() = default;
    Q_DISABLE_COPY_MOVE(MarkdownBlockItem)

    const MdBlock &block() const { return m_block; }
    double above() const { return m_above; }
    double below() const { return m_below; }

    // The height of the item's box (without the spacing) at width.
    virtual double layout(double width) = 0;
    // Paints the box; box is in the view's coordinates.
    virtual void paint(QPainter &painter, const QRectF &box) const = 0;
    // Its texts in reading order (the first one is the one hit-testing
    // reads); none for rules, images, videos and display formulas.
    virtual QList<Text> texts() const { return {}; }
    // A widget the view places over the box (an image), if any.
    virtual QWidget *widget() const { return nullptr; }
    // A click at point (box coordinates) that the item handles itself;
    // true when it did.
    virtual bool click(QPointF) { return false; }
    // Whether point (box coordinates) reacts to a click.
    virtual bool isClickable(QPointF) const { return false; }
    // Horizontal scrolling of wide content; true when it moved.
    virtual bool scrollBy(double) { return false; }
    // Formulas asked again; true when the layout must be redone.
    virtual bool refreshFormulas() { return false; }

private:
    MdBlock m_block;
    double m_above;
    double m_below;
};

struct MarkdownItemContext {
    double fontSize = 15;
    // Called with (image name, fraction, alignment); empty: read-only images.
    std::function<void(const QString &, double, MdAlign)> onImageStyle{};
    QWidget *widgetParent = nullptr;
};

// The item that shows block.
std::unique_ptr<MarkdownBlockItem> makeMarkdownBlockItem(const MdBlock &block, const MarkdownItemContext &context);
