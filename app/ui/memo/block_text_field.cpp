/*
 * Edits one block's text in a QTextEdit and keeps document and controller equal. User edits go
 * from onTextChanged() to setValue(), then to refreshStyle() and textEdited(); values set from
 * outside come back through the listener into showBlockValue(). Both directions raise m_applying
 * while they write, and the handlers return at once when it is set, so a change never echoes back.
 * Offsets mean the same on both sides because documentText() swaps each paragraph separator for a
 * single line break. The line height is a block format, which is applied again whenever the whole
 * text is replaced.
 */
#include "app/ui/memo/block_text_field.h"

#include "app/common/tr.h"
#include "app/ui/memo/block_text_look.h"
#include "app/ui/theme/pal.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtMath>

namespace {

constexpr int _fontPixels = 15;
constexpr int _scrollMargin = 20;

QFont _baseFont(QFont font)
{
    font.setPixelSize(_fontPixels);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    font.setWeight(QFont::Normal);
    return font;
}

// Colours the text from the runs the field hands it. The runs use offsets
// into the whole field; each QTextBlock maps its own stretch.
class BlockTextHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    QList<StyledRun> runs;
    BlockTextLook look = BlockTextLook::of(BlockKind::Text, false);

protected:
    void highlightBlock(const QString &text) override
    {
        // Position of this paragraph in the whole field. In "ab\ncd" with a run from 1 to 4, the
        // second paragraph starts at 3: the run is cut to 3..4 and formats one character at local
        // offset 0.
        const qsizetype from = currentBlock().position();
        QTextCharFormat base;
        base.setForeground(look.plain);
        base.setFontWeight(QFont::Normal);
        setFormat(0, int(text.size()), base);
        for (const StyledRun &run : runs) {
            const qsizetype start = std::max(run.start, from);
            const qsizetype end = std::min(run.start + run.length, from + text.size());
            if (start >= end || (!run.bold && !run.tag))
                continue;
            QTextCharFormat format = base;
            if (run.bold) {
                format.setFontWeight(600);
                format.setForeground(look.bold);
            }
            // Set after the bold colour, so a bold tag keeps its weight but shows the tag colour.
            if (run.tag)
                format.setForeground(look.tag);
            setFormat(int(start - from), int(end - start), format);
        }
    }
};

} // namespace

BlockTextField::FirstLine BlockTextField::firstLine()
{
    // Measured once, on the first call, and shared by all fields and markers; the application and
    // its font must be set up before that.
    static const FirstLine line = [] {
        QTextDocument probe;
        probe.setDocumentMargin(0);
        const QFont font = _baseFont(QApplication::font());
        probe.setDefaultFont(font);
        QTextCursor cursor(&probe);
        QTextBlockFormat format;
        format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(format);
        cursor.insertText(QStringLiteral("x"));
        probe.size(); // lays the text out
        const QTextLayout *layout = probe.firstBlock().layout();
        const QFontMetricsF metrics(font);
        const double baseline = layout && layout->lineCount() > 0
                                    ? layout->position().y() + layout->lineAt(0).y() + layout->lineAt(0).ascent()
                                    : lineHeight * 0.8;
        // Glyphs reach from ascent above the baseline to descent below it, so with 14 and 4 their
        // middle lies 5 above the baseline.
        return FirstLine{baseline, baseline - (metrics.ascent() - metrics.descent()) / 2};
    }();
    return line;
}

BlockTextField::BlockTextField(BlockController *block, QWidget *parent)
    : QTextEdit(parent)
    , m_block(block)
{
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setCursorWidth(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setFont(_baseFont(font()));
    m_highlighter = new BlockTextHighlighter(document());
    applyPalette();

    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &BlockTextField::updateHeight);
    connect(this, &QTextEdit::textChanged, this, &BlockTextField::onTextChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &BlockTextField::onCursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &BlockTextField::onCursorMoved);

    {
        // Formatting also raises textChanged. Unguarded, onTextChanged() would find the document
        // still empty and store that over the block's text.
        QScopedValueRollback guard(m_applying, true);
        applyLineHeight();
    }
    m_block->setListener([this] { showBlockValue(); });
    showBlockValue();
    // Needed even after showBlockValue(), which skips styling when the block is empty and the
    // texts already match.
    refreshStyle();
    updateHeight();
}

BlockTextField::~BlockTextField()
{
    detach();
}

void BlockTextField::detach()
{
    // The listener captures this field, so it must be removed before the field is gone.
    if (m_block)
        m_block->setListener({});
    m_block = nullptr;
}

void BlockTextField::setHintShown(bool shown)
{
    if (m_hintShown == shown)
        return;
    m_hintShown = shown;
    viewport()->update();
}

void BlockTextField::refreshStyle()
{
    auto *highlighter = static_cast<BlockTextHighlighter *>(m_highlighter);
    highlighter->runs = m_block ? styledRuns(documentText(), m_block->bold()) : QList<StyledRun>();
    highlighter->look =
        m_block ? BlockTextLook::of(m_block->kind, m_block->checked) : BlockTextLook::of(BlockKind::Text, false);
    {
        // Rehighlighting changes formats only, and must not be taken for an edit by the user.
        QScopedValueRollback guard(m_applying, true);
        highlighter->rehighlight();
    }
    viewport()->update();
}

void BlockTextField::syncSelectionToBlock()
{
    // While the two texts differ, the cursor's offsets belong to another text than the
    // controller's and must not be stored.
    if (!m_block || documentText() != m_block->text() || cursorSelection() == m_block->selection())
        return;
    // setSelection() calls the listener, which is this field's own showBlockValue(); the guard
    // makes it return at once.
    QScopedValueRollback guard(m_applying, true);
    m_block->setSelection(cursorSelection());
}

void BlockTextField::rebuild()
{
    applyPalette();
    refreshStyle();
}

QSize BlockTextField::sizeHint() const
{
    // The height is the fixed one from updateHeight(), so layouts follow the text and not
    // QTextEdit's default size.
    return {QTextEdit::sizeHint().width(), height()};
}

QSize BlockTextField::minimumSizeHint() const
{
    return {40, qCeil(lineHeight)};
}

void BlockTextField::keyPressEvent(QKeyEvent *event)
{
    // Enter (with or without Shift) inserts a plain line break: QTextEdit
    // would put a line separator inside the block for Shift+Enter, and on
    // Enter in an empty line it only resets the line's format.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift and the keypad flag are ignored; Enter with Ctrl, Alt or Meta still goes to QTextEdit.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (enter && others == Qt::NoModifier && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        // Replaces any selected text and starts a new paragraph, which documentText() reports as
        // "\n".
        cursor.insertText(QStringLiteral("\n"));
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void BlockTextField::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    const BlockTextLook look =
        m_block ? BlockTextLook::of(m_block->kind, m_block->checked) : BlockTextLook::of(BlockKind::Text, false);
    const bool crossedOut = look.crossedOut;
    const bool hint = m_hintShown && document()->isEmpty();
    if (!crossedOut && !hint)
        return;

    QPainter painter(viewport());
    // Layout positions count from the document's top, while the painter's origin is the top of the
    // viewport.
    painter.translate(0, -verticalScrollBar()->value());
    const QFontMetricsF metrics(font());
    if (hint) {
        const QTextBlock first = document()->firstBlock();
        const QTextLayout *layout = first.layout();
        qreal baseline = metrics.ascent();
        if (layout && layout->lineCount() > 0)
            baseline = layout->position().y() + layout->lineAt(0).y() + layout->lineAt(0).ascent();
        painter.setFont(font());
        painter.setPen(Pal::dim());
        painter.drawText(QPointF(0, baseline),
                         trPair(QStringLiteral("现在的想法是..."), QStringLiteral("What's on your mind...")));
    }
    if (crossedOut) {
        // A line through every laid-out line of text.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.strike, std::max<qreal>(look.strikeWidth, metrics.lineWidth())));
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // Empty lines have no words to cross out.
                if (line.naturalTextWidth() <= 0)
                    continue;
                const QPointF origin = layout->position() + line.position();
                // strikeOutPos() is measured upwards from the baseline: with an ascent of 20 and a
                // position of 5, the line runs 15 below the top.
                const qreal y = origin.y() + line.ascent() - metrics.strikeOutPos();
                painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + line.naturalTextWidth(), y));
            }
        }
    }
}

QString BlockTextField::documentText() const
{
    // The raw text keeps special characters such as no-break spaces, which toPlainText() would
    // convert. The swap is one character for one, so cursor positions stay valid as offsets into
    // the result.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

TextSelection BlockTextField::cursorSelection() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.anchor(), cursor.position()};
}

void BlockTextField::onTextChanged()
{
    if (m_applying || !m_block)
        return;
    const QString text = documentText();
    // Equal texts mean that only formats changed, so there is nothing to store or announce.
    if (text == m_block->text())
        return;
    {
        QScopedValueRollback guard(m_applying, true);
        m_block->setValue(text, cursorSelection());
    }
    // After setValue(), because the runs are built from the bold ranges it has just shifted.
    refreshStyle();
    Q_EMIT textEdited();
}

void BlockTextField::onCursorMoved()
{
    // If the document is ahead of the controller, onTextChanged() stores the selection together
    // with the new text.
    if (m_applying || !m_block || documentText() != m_block->text())
        return;
    syncSelectionToBlock();
    revealCaret();
}

void BlockTextField::showBlockValue()
{
    // When the field itself is writing, the document already holds the value.
    if (m_applying || !m_block)
        return;
    QScopedValueRollback guard(m_applying, true);
    if (documentText() != m_block->text()) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(m_block->text(), QTextCharFormat());
        applyLineHeight();
        // The editor's own changes (a split, a merge) are not for Undo to revert.
        document()->clearUndoRedoStacks();
        refreshStyle();
    }
    const TextSelection selection = m_block->selection();
    // A block without a selection (-1) leaves the cursor where it is.
    if (selection.isValid() && selection != cursorSelection()) {
        const qsizetype size = m_block->text().size();
        QTextCursor cursor = textCursor();
        cursor.setPosition(int(std::min(selection.base, size)));
        // Base first, then extent with the anchor kept, so direction survives: base 5 and extent 2
        // put the caret at 2 with the anchor at 5. Both are limited to the text's length.
        cursor.setPosition(int(std::min(selection.extent, size)), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
}

void BlockTextField::applyLineHeight()
{
    QTextBlockFormat format;
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    // Otherwise the user's first Undo could take the line height away.
    document()->clearUndoRedoStacks();
}

void BlockTextField::applyPalette()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    // The caret is drawn in the text colour; every character has a colour
    // of its own from the highlighter.
    palette.setColor(QPalette::Text, Pal::accentText());
    palette.setColor(QPalette::Highlight, Pal::accentTint());
    palette.setColor(QPalette::HighlightedText, Pal::textStrong());
    setPalette(palette);
}

void BlockTextField::updateHeight()
{
    // Rounded up so the last line is not cut: two lines of 25.8 make 51.6 and give 52. An empty
    // field keeps one line, 26.
    setFixedHeight(std::max(qCeil(document()->size().height()), qCeil(lineHeight)));
}

void BlockTextField::revealCaret()
{
    if (!hasFocus())
        return;
    // Looks for the nearest enclosing scroll area, since the field shows its full height and does
    // not scroll by itself.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (!area)
            continue;
        // mapTo() below needs the area's widget to be an ancestor of this field.
        if (!area->widget() || !area->widget()->isAncestorOf(this))
            return;
        const QRect caret = cursorRect();
        const QPoint centre = viewport()->mapTo(area->widget(), caret.center());
        // The point is the caret's centre, so half its height is added to keep the whole caret 20
        // clear of the edge; a caret 26 high gives 33.
        area->ensureVisible(centre.x(), centre.y(), _scrollMargin, _scrollMargin + caret.height() / 2);
        return;
    }
}
