/*
 * Edits plain text in place, in a field that grows with its content inside a painted card. A text
 * given to setText is loaded under m_loading, so it does not count as an edit, and gets its line
 * height afterwards as a block format, since plain text carries none. Changes of the document's
 * size set the field's height anew. The keys that leave editing end in exitRequested; the field
 * itself neither saves nor closes. The card draws border and glow by m_strength, which an
 * animation drives from 0 to 1.
 */
#include "app/ui/document/doc_inline_editor.h"

#include "app/common/tr.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/theme/pal.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr double _fontPx = 15.5;
constexpr int _lineHeightPercent = 175;
constexpr int _padding = 14;
constexpr int _glow = 6;

// Asked by both event() and keyPressEvent(), so the keys claimed from the shortcuts are exactly
// those that then leave editing. Escape counts with modifiers too, since only key() is compared.
bool _leavesEditing(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Escape || key->matches(QKeySequence::Save);
}

// Return or Enter (of the keypad too) with no other modifier.
bool _startsParagraph(const QKeyEvent *key)
{
    return key->matches(QKeySequence::InsertParagraphSeparator);
}

} // namespace

DocInlineField::DocInlineField(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPlaceholderText(trPair(u"# 标题\n\n开始写…"_s, u"# Title\n\nStart writing…"_s));
    QFont font = lookFont(_fontPx, 400);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    setFont(font);
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &DocInlineField::_fitHeight);
    // textChanged also fires for text set by code and for format changes; m_loading keeps those of
    // setText out.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            Q_EMIT textEdited();
    });
    _fitHeight();
}

void DocInlineField::setText(const QString &text)
{
    // The flag covers _applyLook too, as merging a block format also emits textChanged. The caret
    // is at the start afterwards, so setCaret belongs after this call.
    m_loading = true;
    setPlainText(text);
    _applyLook();
    m_loading = false;
}

void DocInlineField::_applyLook()
{
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat line;
    line.setLineHeight(_lineHeightPercent, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(line);
}

void DocInlineField::setCaret(qsizetype offset)
{
    QTextCursor cursor = textCursor();
    // characterCount() includes the closing paragraph separator, so the last caret position is one
    // less: "abc" counts 4 and allows 0 to 3, an empty text counts 1 and allows only 0.
    cursor.setPosition(int(std::clamp<qsizetype>(offset, 0, document()->characterCount() - 1)));
    setTextCursor(cursor);
}

double DocInlineField::caretGlobalY() const
{
    return viewport()->mapToGlobal(QPointF(cursorRect().center())).y();
}

void DocInlineField::_fitHeight()
{
    // Rounded up so that a fraction of a pixel does not cut the last line. Only the height is
    // fixed, never the width, so the lines do not wrap anew because of it. An empty field still
    // gets two lines of the font.
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    setFixedHeight(std::max(height, fontMetrics().height() * 2));
}

bool DocInlineField::event(QEvent *event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which
    // keyPressEvent turns into exitRequested.
    if (event->type() == QEvent::ShortcutOverride && _leavesEditing(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void DocInlineField::keyPressEvent(QKeyEvent *event)
{
    if (_leavesEditing(event)) {
        Q_EMIT exitRequested();
        return;
    }
    if (_startsParagraph(event)) {
        // The text field's own return, pressed in an empty line whose format
        // differs from the default one, only resets that format and inserts
        // nothing: with the line height every line carries, a second return
        // would be lost. Every return here is a new line of the same look.
        QTextCursor cursor = textCursor();
        // A selection is replaced by the new line. textCursor() gave a copy, so the moved caret
        // has to be set back.
        cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void DocInlineField::wheelEvent(QWheelEvent *event)
{
    // The field never scrolls itself: the area around it does.
    event->ignore();
}

DocInlineCard::DocInlineCard(QWidget *parent)
    : QWidget(parent)
{
    setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(this);
    // The card is painted 6 px inside the widget, so a margin of 6 + 14 = 20 leaves 14 px between
    // border and field. At the full width of 720 the field gets 680.
    column->setContentsMargins(_padding + _glow, _padding + _glow, _padding + _glow, _padding + _glow);
    m_field = new DocInlineField(this);
    column->addWidget(m_field);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(180);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_strength = value.toDouble();
        update();
    });
    rebuild();
}

void DocInlineCard::showDecoration()
{
    // start() does nothing on a running animation, so it is stopped first; the strength is zeroed
    // so that no paint before the first step shows the full border.
    m_fade->stop();
    m_strength = 0;
    m_fade->start();
}

void DocInlineCard::rebuild()
{
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Pal::page());
    palette.setColor(QPalette::Text, Pal::textStrong());
    palette.setColor(QPalette::Highlight, Pal::accentTint());
    palette.setColor(QPalette::HighlightedText, Pal::textStrong());
    palette.setColor(QPalette::PlaceholderText, Pal::dim());
    m_field->setPalette(palette);
    m_field->setPlaceholderText(trPair(u"# 标题\n\n开始写…"_s, u"# Title\n\nStart writing…"_s));
    update();
}

void DocInlineCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(_glow, _glow, -_glow, -_glow);
    // Pens of 12, 8 and 4 px centred on the card's edge overlap, so the glow thickens towards it:
    // one layer 4 to 6 px out, two from 2 to 4, three within 2. The widest reaches just to the
    // widget's edge; a larger pen would be cut off there.
    for (int ring = _glow; ring > 0; ring -= 2) {
        QColor glow = Pal::accent();
        glow.setAlphaF(0.05 * m_strength);
        painter.setPen(QPen(glow, ring * 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, 10, 10);
    }
    QColor border = Pal::accent();
    border.setAlphaF(0.55 * m_strength);
    // Drawn last, so the page colour covers the inner half of the glow strokes. The fill does not
    // fade, only the border does.
    painter.setPen(QPen(border, 1.2));
    painter.setBrush(Pal::page());
    painter.drawRoundedRect(card, 10, 10);
}
