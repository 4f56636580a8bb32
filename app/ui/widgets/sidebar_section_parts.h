#pragma once

#include "app/ui/widgets/sidebar_drop_target.h"
#include "app/ui/widgets/sidebar_glyph_button.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

// Pieces the sidebar's sections share: the header row and the text rows.

// A section's header: chevron and label (a click toggles the section); the
// section places its own buttons at the right. With a drop rule it is also a
// drop target, showing dropLabel while an acceptable drag hovers.
class SidebarSectionHeader final : public QWidget {
public:
    explicit SidebarSectionHeader(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(28);
        setCursor(Qt::PointingHandCursor);
    }

    SidebarDropTarget drop{this};
    std::function<void()> onToggle;
    std::function<void(const QMimeData *)> onDrop;
    QString label;
    // Shown instead of the label while an acceptable drag hovers.
    QString dropLabel;
    bool open = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Pal::meta();
        const bool dropHover = drop.highlighted();
        if (dropHover) {
            painter.setPen(QPen(Pal::accentText(), 1));
            painter.setBrush(Pal::accentTint());
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            ink = Pal::accentText();
        }
        LineGlyph::paint(painter, QRectF(6, (height() - 12) / 2.0, 12, 12),
                            open ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, ink);
        painter.setFont(fontWithPixelSize(font(), 12, QFont::DemiBold));
        painter.setPen(ink);
        const QString shown = dropHover ? dropLabel : label;
        const QRect box(22, 0, width() - 22 - 28, height());
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(shown, Qt::ElideRight, box.width()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle)
            onToggle();
    }
    void dragEnterEvent(QDragEnterEvent *event) override { drop.enter(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { drop.move(event); }
    void dragLeaveEvent(QDragLeaveEvent *) override { drop.leave(); }
    void dropEvent(QDropEvent *event) override
    {
        if (drop.drop(event) && onDrop)
            onDrop(event->mimeData());
    }
};

// A line of text that acts as a button: the empty state's link and the
// archived group's toggle (with its chevron).
class SidebarTextRow final : public QAbstractButton {
public:
    SidebarTextRow(int height, qreal pixels, bool chevron, QWidget *parent)
        : QAbstractButton(parent)
        , m_pixels(pixels)
        , m_chevron(chevron)
    {
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(chevron);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPointSizeF(m_pixels * 72.0 / logicalDpiY());
        painter.setFont(font);
        const QColor ink = underMouse() ? Pal::meta() : Pal::dim();
        int x = 4;
        if (m_chevron) {
            LineGlyph::paint(painter, QRectF(x + 2, (height() - 12) / 2.0, 12, 12),
                                isChecked() ? LineGlyphKind::ChevronDown : LineGlyphKind::ChevronRight, ink);
            x += 20;
        }
        painter.setPen(ink);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    qreal m_pixels;
    bool m_chevron;
};


// The scrolling list of a section's rows: no frame, no horizontal bar, the
// sidebar's colour showing through. Rows go into column.
struct SidebarSectionList {
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
};

inline SidebarSectionList makeSidebarSectionList(QWidget *parent, const QString &objectName)
{
    SidebarSectionList list;
    list.area = new QScrollArea(parent);
    list.area->setObjectName(objectName);
    list.area->setFrameShape(QFrame::NoFrame);
    list.area->setWidgetResizable(true);
    list.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.area->viewport()->setAutoFillBackground(false);
    list.content = new QWidget(list.area);
    list.content->setAutoFillBackground(false);
    list.column = new QVBoxLayout(list.content);
    list.column->setContentsMargins(0, 0, 0, 0);
    list.column->setSpacing(1);
    list.area->setWidget(list.content);
    return list;
}

// Empties a section's list before its rows are made again from the state
// (the lists are short, and a row keeps nothing the state does not hold).
// The old rows go later: one of them may be the sender of the click that led
// here.
template <class Row>
void clearSectionRows(QList<Row *> &rows, QVBoxLayout *column)
{
    for (Row *row : std::as_const(rows))
        row->deleteLater();
    rows.clear();
    while (QLayoutItem *item = column->takeAt(0))
        delete item;
}

// The "+" at the right end of a section's header, its tooltip shown after a
// short rest.
inline SidebarGlyphButton *addSectionHeaderButton(SidebarSectionHeader *header, const QString &objectName)
{
    auto *add = new SidebarGlyphButton(LineGlyphKind::Plus, 22, 12, SidebarGlyphButton::Look::Quiet, header);
    add->setObjectName(objectName);
    SidebarHoverTip::install(add, 400);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 2, 0);
    row->addStretch(1);
    row->addWidget(add);
    return add;
}

// What both sections are made of, one above the other in the section's
// column: the header with its "+", the empty state's row and the scrolling
// list. The parts are named prefix + "Header", "Add", "Empty" and "List".
struct SidebarSectionFrame {
    SidebarSectionHeader *header = nullptr;
    SidebarGlyphButton *add = nullptr;
    SidebarTextRow *empty = nullptr;
    SidebarSectionList list;
};

inline SidebarSectionFrame makeSidebarSectionFrame(QWidget *section, const QString &prefix)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    SidebarSectionFrame frame;
    frame.header = new SidebarSectionHeader(section);
    frame.header->setObjectName(prefix + QStringLiteral("Header"));
    frame.add = addSectionHeaderButton(frame.header, prefix + QStringLiteral("Add"));
    column->addWidget(frame.header);
    frame.empty = new SidebarTextRow(26, 12, false, section);
    frame.empty->setObjectName(prefix + QStringLiteral("Empty"));
    column->addWidget(frame.empty);
    frame.list = makeSidebarSectionList(section, prefix + QStringLiteral("List"));
    column->addWidget(frame.list.area);
    return frame;
}
