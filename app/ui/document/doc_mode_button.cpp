/*
 * Paints a button showing the current view and opens the menu that offers the others. The entries
 * and mode given to setModes decide the button's face, its width and the menu's rows. Each row is
 * a hand-painted widget inside a QWidgetAction; a click triggers that action, which closes the
 * menu and emits modeChosen. The button does not switch its own mode: the face stays as it is
 * until setModes is called again.
 */
#include "app/ui/document/doc_mode_button.h"

#include "app/common/tr.h"
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/popup_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {

constexpr int _glyph = 16;
constexpr int _rowHeight = 44;
constexpr int _rowWidth = 248;
constexpr double _faceFont = 12.5;

void _drawCheck(QPainter &painter, QPointF at, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({at + QPointF(0, 4), at + QPointF(3.5, 7.5), at + QPointF(10, 0.5)}));
}

// One entry of the menu; a click chooses it.
class ModeRow final : public QWidget {
public:
    ModeRow(DocModeEntry entry, bool current, QAction *action)
        : m_entry(std::move(entry))
        , m_current(current)
        , m_action(action)
    {
        // Repaints the row when the pointer enters or leaves, which the underMouse() test in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(_rowWidth, _rowHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::cardAlt());
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 5, 5);
        }
        const QColor strong = m_current ? Pal::accentText() : Pal::text();
        painter.save();
        painter.translate(12, (_rowHeight - _glyph) / 2.0);
        drawEditorGlyph(painter, m_entry.glyph, strong);
        painter.restore();
        painter.setFont(lookFont(13, m_current ? 600 : 400));
        painter.setPen(strong);
        // The text runs from 38 to 38 + 178 = 216 and the check starts at 248 - 24 = 224, so the
        // two stay 8 px apart. The hint below has the same width and is elided to it.
        painter.drawText(QRectF(38, 5, _rowWidth - 70, 18), Qt::AlignLeft | Qt::AlignVCenter, m_entry.label);
        const QFont small = lookFont(11, 400);
        painter.setFont(small);
        painter.setPen(Pal::meta());
        painter.drawText(QRectF(38, 23, _rowWidth - 70, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(small).elidedText(m_entry.hint, Qt::ElideRight, _rowWidth - 70));
        if (m_current)
            _drawCheck(painter, QPointF(_rowWidth - 24, _rowHeight / 2.0 - 4), Pal::accentText());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row, or of another button, chooses nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    DocModeEntry m_entry;
    bool m_current;
    QAction *m_action;
};

} // namespace

DocModeButton::DocModeButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

void DocModeButton::setModes(const QList<DocModeEntry> &entries, DocMode current)
{
    m_entries = entries;
    m_current = current;
    // The width follows the label of the current entry, so a repaint alone would leave the old
    // size.
    updateGeometry();
    update();
}

DocModeEntry DocModeButton::faceEntry() const
{
    for (const DocModeEntry &entry : m_entries) {
        if (entry.mode == m_current)
            return entry;
    }
    // With Reader current but only the three common entries given, the face shows the first of
    // them. Without entries it is a default one with an empty label.
    return m_entries.isEmpty() ? DocModeEntry() : m_entries.first();
}

// Returns nullptr without entries. The menu deletes itself once closed, so the returned pointer
// must not be used after that.
QMenu *DocModeButton::openMenu()
{
    if (m_entries.isEmpty())
        return nullptr;
    if (m_menu)
        m_menu->close();
    auto *menu = new PopupMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const DocModeEntry &entry : std::as_const(m_entries)) {
        auto *action = new QWidgetAction(menu);
        action->setText(entry.label);
        action->setCheckable(true);
        action->setChecked(entry.mode == m_current);
        // The action takes ownership of the row and the menu owns the action, so the action the
        // row points to goes away together with it.
        action->setDefaultWidget(new ModeRow(entry, entry.mode == m_current, action));
        // Copied for the lambda, which runs after the loop's reference has ended and when setModes
        // may have replaced the list.
        const DocMode mode = entry.mode;
        connect(action, &QAction::triggered, this, [this, menu, mode] {
            // The trigger comes from the row's widget and not from the menu's own click handling,
            // so the menu has to be closed here.
            menu->close();
            Q_EMIT modeChosen(mode);
        });
        menu->addAction(action);
    }
    m_menu = menu;
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    return menu;
}

QSize DocModeButton::sizeHint() const
{
    const DocModeEntry face = faceEntry();
    const double text = QFontMetricsF(lookFont(_faceFont, 400)).horizontalAdvance(face.label);
    // The same steps as in paintEvent, left to right: margin 8, glyph 16, gap 6, text, gap 6,
    // arrow 8, margin 8. That is 52 plus the text, so a label 40.3 wide gives 93. Change both
    // places together.
    return {int(std::ceil(8 + _glyph + 6 + text + 6 + 8 + 8)), _glyph + 12};
}

void DocModeButton::rebuild()
{
    // Only the tooltip is translated anew here; the labels keep their language until setModes
    // brings new entries.
    setToolTip(trPair(u"切换视图"_s, u"Switch view"_s));
    updateGeometry();
    update();
}

void DocModeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawEditorButtonHover(painter, *this);
    const DocModeEntry face = faceEntry();
    painter.save();
    painter.translate(8, (height() - _glyph) / 2.0);
    drawEditorGlyph(painter, face.glyph, Pal::meta());
    painter.restore();
    const QFont font = lookFont(_faceFont, 400);
    painter.setFont(font);
    painter.setPen(Pal::meta());
    const double textLeft = 8 + _glyph + 6;
    const double textWidth = QFontMetricsF(font).horizontalAdvance(face.label);
    // One pixel more than measured, so that rounding does not clip the last letter.
    painter.drawText(QRectF(textLeft, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, face.label);
    const double arrow = textLeft + textWidth + 6;
    const double mid = height() / 2.0;
    painter.setPen(QPen(Pal::meta(), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({{arrow, mid - 2}, {arrow + 3.5, mid + 1.5}, {arrow + 7, mid - 2}}));
}
