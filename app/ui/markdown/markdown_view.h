#pragma once

#include "app/data/markdown/markdown_blocks.h"
#include "app/ui/markdown/column_heights.h"
#include "app/ui/markdown/markdown_anchor.h"
#include "app/ui/markdown/markdown_block_estimate.h"
#include "app/ui/markdown/markdown_block_item.h"
#include "app/ui/speech/speech_follow.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;

// The read-only view of a Markdown document: one column of blocks at most
// maxWidth wide, placed at the left or centred in the width it is given,
// as tall as its blocks. Block text is selectable (Ctrl+C and the context
// menu copy it), web links open in the system browser, images are resized
// and realigned in place when the host passes onImageStyle, and formulas
// are typeset when the document has any. Hosts put it in a vertically
// scrolling area.
//
// Inside a scroll area only the blocks in the viewport are laid out at once;
// the others take estimated heights, measured in short idle slices, and the
// layouts of blocks far from the viewport are dropped (their heights stay).
// When heights above the viewport change, the scroll area is moved with
// them so the block at the top of the viewport stays where it is. Outside
// a scroll area every block is laid out.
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
    // Whether blocks() holds the whole document yet.
    bool hasAllBlocks() const { return m_pendingChars == 0; }
    // The blocks as placed now, in document order, in global coordinates;
    // empty before the view has been laid out. Blocks not laid out yet have
    // their estimated boxes; their text positions are laid out when asked.
    QList<MarkdownAnchor> anchors() const;
    // The box of block index in the view's coordinates; the block is laid
    // out first when it is not (its top rests on the heights above it,
    // measured or estimated).
    QRectF blockRect(int index) const;
    // The selected text, empty without a selection.
    QString selectedText() const;
    // Lays out at a view width the blocks the screen shows and gives the
    // height the column takes.
    int layoutAt(int width);
    // Whether every block's height is measured at the current width.
    bool isRefined() const;
    // Whether block index holds a layout now.
    bool holdsLayout(int index) const;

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
    // blocks() now holds the whole document (a long one shows its first
    // blocks while the rest is read on a worker thread).
    void blocksReady();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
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

    // The part of the view a scroll area shows, in the view's coordinates;
    // the whole view outside one.
    struct Span {
        double top = 0;
        double bottom = 0;
    };
    // The block kept still while heights change: the viewport's top lies
    // offset below the block's top.
    struct Anchor {
        int block = -1;
        double offset = 0;
    };

    QScrollArea *_scrollArea() const;
    void _watchScrollArea();
    Span _visibleSpan() const;
    Span _spanAround(double viewports) const;
    struct Parsed {
        QList<MdBlock> blocks;
        QList<MarkdownBlockShape> shapes;
    };
    void _readRestInBackground();
    void _takeParsed(Parsed parsed);
    double _columnHeight() const;
    void _setWidth(int width);
    MarkdownBlockItem &_item(int index);
    bool _measure(int index);
    MarkdownBlockItem &_ready(int index) const;
    bool _measureVisible();
    void _captureAnchor();
    void _restoreAnchor();
    void _queueCommit();
    void _commit();
    void _refineSlice();
    void _dropFar();
    void _onScrolled();
    void _placeWidgets();
    void _onFormulasTypeset();
    int _textPositionAt(int index, QPointF globalPoint) const;
    std::optional<Hit> _textAt(QPointF point, bool nearest) const;
    QPointF _textOrigin(int item, int text) const;
    double _columnLeft() const;

    QString m_markdown;
    double m_fontSize;
    double m_maxWidth;
    Qt::Alignment m_alignment;
    QList<MdBlock> m_blocks;
    MarkdownItemContext m_context;
    QList<MarkdownBlockShape> m_shapes;
    // Null for blocks without a layout now; m_alive lists the others.
    std::vector<std::unique_ptr<MarkdownBlockItem>> m_items;
    QList<int> m_alive;
    // Blocks whose item showed formulas: their heights change once typeset.
    QList<bool> m_hasFormulas;
    bool m_watchingFormulas = false;
    ColumnHeights m_heights;
    // The characters past the first blocks while the rest is being read; 0
    // once blocks() holds it all.
    qsizetype m_pendingChars = 0;
    int m_laidOutWidth = -1;
    double m_columnWidth = 0;
    int m_height = 0;
    Anchor m_anchor;
    QPointer<QScrollArea> m_watched;
    bool m_adjusting = false;
    bool m_committing = false;
    bool m_commitQueued = false;
    // The estimated height at the last other column width asked for.
    mutable std::pair<double, int> m_probe{-1, 0};
    // The measured height at the column width before, when every block was
    // measured there: a scroll area trying the width with and without its
    // scroll bar gets the same answer each time.
    std::pair<double, int> m_previous{-1, 0};
    QTimer m_refine;
    int m_refineNext = 0;
    Selection m_selection;
    bool m_selecting = false;
    QPointF m_pressPoint;
    std::optional<SpokenBlock> m_spoken;
    // m_spoken in the block's displayed offsets (formulas take one each).
    SpokenRange m_spokenDisplay;
};
