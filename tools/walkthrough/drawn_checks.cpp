/*
 * Walks the widgets of a running interface and returns one readable line for each drawing fault,
 * so an empty list means nothing was found. onScreen() is the widest entry: it takes each visible
 * top-level widget and joins the results of the text, card and header checks made on it. The
 * helpers at the top return an empty string for "no fault" and otherwise the reason, which the
 * public checks append to describe()'s name for the widget. Sizes are read as they stand at the
 * call, so layouts should have settled first.
 */
#include "tools/walkthrough/drawn_checks.h"

#include "app/ui/widgets/card_size.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/widgets/modal_barrier.h"
#include "tools/walkthrough/drawn_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString sizeText(QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height());
}

// The text a label or button shows; empty for a picture, an icon-only tool
// button or any other widget.
QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        // A label showing a picture or an animation has no text to measure.
        if (!label->pixmap().isNull() || label->movie())
            return {};
        return DrawnText::labelText(label);
    }
    // This test comes before the general button one because a tool button is also an abstract
    // button, and an icon-only one can hold text that it doesn't draw.
    if (const auto *tool = qobject_cast<const QToolButton *>(widget);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {};
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

// A button that draws its own face (a persona's tile: its picture, code and
// title) rather than the style's: what it shows is known to its size hints
// only.
bool paintsItsOwnFace(const QWidget *widget)
{
    // The standard buttons are ruled out by type, so what remains is any other button class.
    // clippedTexts() measures these even when their text is empty.
    return qobject_cast<const QAbstractButton *>(widget) && !qobject_cast<const QPushButton *>(widget) &&
           !qobject_cast<const QToolButton *>(widget) && !qobject_cast<const QCheckBox *>(widget) &&
           !qobject_cast<const QRadioButton *>(widget);
}

// What widget's own size cuts of its text, or empty.
QString cutBySize(const QWidget *widget)
{
    // A wrapping label's needed height depends on the width it was given, so it is asked at that
    // width. A label 32 px high whose text wraps to 48 px is reported; one of exactly 48 px
    // passes.
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->wordWrap()) {
        const int needs = label->heightForWidth(label->width());
        if (needs > label->height())
            return u"wraps to "_s + QString::number(needs) + u" px high at its width but is "_s +
                   QString::number(label->height());
        return {};
    }
    // The least size the widget says it shows its text in: a label's or a
    // button's whole text, or less for a widget that cuts its own text with
    // an ellipsis on purpose.
    const QSize needs = widget->minimumSizeHint();
    // A plain widget without a layout gives an invalid hint, which says nothing about its needs.
    if (!needs.isValid())
        return {};
    if (widget->width() < needs.width() || widget->height() < needs.height())
        return u"needs "_s + sizeText(needs) + u" but is "_s + sizeText(widget->size());
    return {};
}

// What a widget holding widget cuts of it, or empty. The content of a
// scrolling area is cut by scrolling on purpose.
QString cutByHolder(const QWidget *widget)
{
    // Climbs from the parent up to the window, since any holder on the way can cut the widget. A
    // widget that is itself a window has no holder, even when it has a parent.
    for (const QWidget *holder = widget->parentWidget(); holder && !widget->isWindow();
         holder = holder->parentWidget()) {
        // Climbing ends at the viewport, before its rectangle is compared; holders inside the
        // scrolled content have been checked by then.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(holder->parentWidget());
            area && area->viewport() == holder)
            return {};
        // Both rectangles are in the holder's coordinates. A 120x20 widget at 100,0 in a 200x40
        // holder ends at 220 and is reported; at 80,0 it just fits.
        const QRect inHolder(widget->mapTo(holder, QPoint(0, 0)), widget->size());
        if (!holder->rect().contains(inHolder))
            return u"sticks out of "_s + DrawnChecks::describe(holder) + u" ("_s + sizeText(holder->size()) +
                   u") at "_s + QString::number(inHolder.x()) + u',' + QString::number(inHolder.y()) + u' ' +
                   sizeText(inHolder.size());
        if (holder->isWindow())
            return {};
    }
    return {};
}

} // namespace

// Builds a name such as QLabel editorTitle "Notes", leaving out the object name or the text when
// it is empty.
QString DrawnChecks::describe(const QWidget *widget, const QString &text)
{
    QString line = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        line += u' ' + widget->objectName();
    if (!text.isEmpty())
        line += u" \""_s + text + u'"';
    return line;
}

QStringList DrawnChecks::clippedTexts(const QWidget *root)
{
    QStringList faults;
    // findChildren() gives descendants only, so root is put in by hand.
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to root, so a hidden page is skipped, while root itself
        // need not be shown.
        if (child->isVisibleTo(root) && !child->isWindow())
            widgets.append(child);
    }
    for (const QWidget *widget : widgets) {
        const QString text = shownText(widget);
        if (text.trimmed().isEmpty() && !paintsItsOwnFace(widget))
            continue;
        // At most one reason is given per widget: its holders are looked at only when its own size
        // is enough.
        QString cut = cutBySize(widget);
        if (cut.isEmpty())
            cut = cutByHolder(widget);
        if (!cut.isEmpty())
            faults.append(describe(widget, text) + u" is cut off: "_s + cut);
    }
    return faults;
}

QStringList DrawnChecks::cardSizes(const QWidget *window)
{
    QStringList faults;
    for (const ModalBarrier *barrier : window->findChildren<ModalBarrier *>()) {
        const QWidget *card = barrier->card();
        if (!barrier->isVisible() || !card || !card->isVisible())
            continue;
        // Never null, because the barrier was found as a descendant of window.
        const QWidget *covered = barrier->parentWidget();
        // A barrier's geometry is in its parent's coordinates, so covering the parent means
        // starting at 0,0 with the same size.
        if (barrier->geometry() != covered->rect())
            faults.append(describe(barrier) + u" does not cover its window: "_s + sizeText(barrier->size()) +
                          u" over "_s + sizeText(covered->size()));
        // The expected size is worked out from the covered widget's present size, and the card
        // must match it to the pixel.
        const QSize rule = CardSize::of(card).sizeIn(covered->size(), *card);
        if (card->size() != rule)
            faults.append(describe(card) + u" is "_s + sizeText(card->size()) + u" but its rule gives "_s +
                          sizeText(rule) + u" in a window of "_s + sizeText(covered->size()));
        if (!barrier->rect().contains(card->geometry()))
            faults.append(describe(card) + u" is not wholly inside the window"_s);
    }
    return faults;
}

QStringList DrawnChecks::editorHeaders(const QWidget *root)
{
    QStringList faults;
    for (const EditorHeader *header : root->findChildren<EditorHeader *>()) {
        if (!header->isVisible())
            continue;
        // The title may give way down to its shortest; the time and status
        // line never does.
        const QList<std::pair<const char *, bool>> lines{{"editorTitle", false}, {"editorSubtitle", true}};
        // The flag picks the width to demand: the full size hint for the subtitle, the minimum
        // hint for the title. With a hint of 300 and a minimum of 80, a title 120 px wide passes,
        // but a subtitle with that hint would be reported.
        for (const auto &[name, whole] : lines) {
            const QWidget *line = header->findChild<QWidget *>(QString::fromLatin1(name));
            // A line that is absent or hidden is a fault in itself, and there is nothing further
            // to measure.
            if (!line || !line->isVisible()) {
                faults.append(describe(header) + u" does not show its "_s + QString::fromLatin1(name));
                continue;
            }
            const int needs = whole ? line->sizeHint().width() : line->minimumSizeHint().width();
            if (line->width() < needs)
                faults.append(describe(line) + u" is "_s + QString::number(line->width()) + u" px wide but needs "_s +
                              QString::number(needs));
            if (const QString cut = cutByHolder(line); !cut.isEmpty())
                faults.append(describe(line) + u" is cut off: "_s + cut);
        }
    }
    return faults;
}

QStringList DrawnChecks::onScreen()
{
    QStringList faults;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // A menu paints its entries from its actions rather than from child widgets, so it is also
        // passed as a menu, besides the checks made on every visible top-level widget.
        if (const auto *menu = qobject_cast<const QMenu *>(top))
            faults << DrawnText::shortcutMarks(menu);
        faults << DrawnText::missingGlyphs(top) << DrawnText::shortcutMarks(top) << clippedTexts(top)
               << cardSizes(top) << editorHeaders(top);
    }
    return faults;
}
