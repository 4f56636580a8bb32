#pragma once

#include "app/data/markdown_blocks.h"
#include "app/ui/markdown_anchor.h"
#include "app/ui/markdown_block_item.h"
#include "app/ui/speech_follow.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The read-only view of a Markdown document: one column of blocks at most
// maxWidth wide, placed at the left or centred in the width it is given,
// as tall as its blocks. Block text is selectable (Ctrl+C and the context
// menu copy it), web links open in the system browser, images are resized
// and realigned in place when the host passes onImageStyle, and formulas
// are typeset when the document has any. Hosts put it in a vertically
// scrolling area.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    using ImageStyleCallback = std::function<void(const QString &imageName, double fraction, MdAlign align)>;

    MarkdownView(const QString &markdown, double fontSize, double maxWidth, Qt::Alignment alignment,
                 ImageStyleCallback onImageStyle = {}, QWidget *parent = nullptr);
    ~MarkdownView() override;

    const QString &markdown() const { return m_markdown; }
    double fontSize() const { return m_fontSize; }
    const QList<MdBlock> &blocks() const { return m_blocks; }
    // The blocks as laid out now, in document order, in global coordinates;
    // empty before the view has been laid out.
    QList<MarkdownAnchor> anchors() const;
    // The box of block index in the view's coordinates.
    QRectF blockRect(int index) const;
    // The selected text, empty without a selection.
    QString selectedText() const;
    // Lays the blocks out at a view width and gives the height they take.
    int layoutAt(int width);

    // Marks the sentence and word being read aloud in one block (offsets in
    // the block's spoken text, see speech_follow.h); none clears the marks.
    void setSpokenRange(const std::optional<SpokenBlock> &spoken);
    const std::optional<SpokenBlock> &spokenRange() const { return m_spoken; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A double click with the primary button, in global coordinates.
    void doubleClicked(QPointF globalPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Hit {
        int item = -1;
        int text = -1;
        int position = 0;
    };
    struct Selection {
        int item = -1;
        int text = -1;
        int anchor = 0;
        int cursor = 0;
    };

    void _relayout(int width);
    void _placeWidgets();
    void _onFormulasTypeset();
    int _itemAt(double y) const;
    std::optional<Hit> _textAt(QPointF point, bool nearest) const;
    QPointF _textOrigin(int item, int text) const;
    double _columnLeft() const;

    QString m_markdown;
    double m_fontSize;
    double m_maxWidth;
    Qt::Alignment m_alignment;
    QList<MdBlock> m_blocks;
    std::vector<std::unique_ptr<MarkdownBlockItem>> m_items;
    QList<double> m_tops;
    QList<double> m_heights;
    int m_laidOutWidth = -1;
    double m_columnWidth = 0;
    int m_height = 0;
    Selection m_selection;
    bool m_selecting = false;
    QPointF m_pressPoint;
    std::optional<SpokenBlock> m_spoken;
    // m_spoken in the block's displayed offsets (formulas take one each).
    SpokenRange m_spokenDisplay;
};
