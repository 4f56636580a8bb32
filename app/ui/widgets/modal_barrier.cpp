#include "app/ui/widgets/modal_barrier.h"

#include "app/ui/widgets/card_size.h"
#include "app/ui/theme/pal.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

QGraphicsDropShadowEffect *cardShadow(QWidget *card)
{
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 14);
    shadow->setColor(QColor(0, 0, 0, Pal::isLight() ? 90 : 170));
    return shadow;
}

bool takesTabFocus(const QWidget *widget)
{
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

ModalBarrier::ModalBarrier(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("ModalBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
}

void ModalBarrier::setCard(QWidget *card)
{
    m_card = card;
    card->setParent(this, Qt::Widget);
    card->setGraphicsEffect(cardShadow(card));
    card->installEventFilter(this);
    placeCard();
    raise();
    show();
    card->show();
    QWidget *first = nullptr;
    for (QWidget *child : card->findChildren<QWidget *>()) {
        if (takesTabFocus(child)) {
            first = child;
            break;
        }
    }
    (first ? first : this)->setFocus(Qt::PopupFocusReason);
}

QString ModalBarrier::cardStyle(const QString &objectName)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
        .arg(objectName, Pal::sheet().name(), Pal::border().name());
}

void ModalBarrier::makeCard(QDialog *dialog, const QString &objectName, const QString &extraStyle)
{
    dialog->setObjectName(objectName);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->setStyleSheet(cardStyle(objectName) + extraStyle);
}

void ModalBarrier::present(QDialog *dialog, QWidget *host, OutsidePress outside)
{
    QWidget *window = host ? host->window() : nullptr;
    if (!window || !window->isVisible()) {
        // Standing alone, the dialog follows its rule in the space the
        // window or, without one, the screen gives it.
        const QSize room = window ? window->size() : dialog->screen()->availableSize();
        dialog->resize(CardSize::of(dialog).sizeIn(room, *dialog));
        dialog->open();
        return;
    }
    auto *barrier = new ModalBarrier(window);
    if (outside == OutsidePress::Rejects)
        connect(barrier, &ModalBarrier::dismissed, dialog, &QDialog::reject);
    // The barrier steps aside as soon as the dialog is answered, but goes
    // only with the dialog: whoever waits for the answer may still be about
    // to read it from the dialog.
    connect(dialog, &QDialog::finished, barrier, &QWidget::hide);
    connect(dialog, &QObject::destroyed, barrier, &QObject::deleteLater);
    // Shown rather than opened: open() would make the card window-modal and
    // block the barrier that answers a press beside it.
    dialog->setResult(0);
    barrier->setCard(dialog);
}

bool ModalBarrier::event(QEvent *event)
{
    // Keys typed into the card are the card's: no shortcut of the window
    // below fires while the question is up.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ModalBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == m_card && event->type() == QEvent::LayoutRequest)
        placeCard();
    return QWidget::eventFilter(watched, event);
}

bool ModalBarrier::focusNextPrevChild(bool next)
{
    if (!m_card)
        return false;
    QList<QWidget *> chain;
    for (QWidget *child : m_card->findChildren<QWidget *>()) {
        if (takesTabFocus(child))
            chain << child;
    }
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype step = next ? 1 : chain.size() - 1;
    chain.at(at < 0 ? 0 : (at + step) % chain.size())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalBarrier::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        Q_EMIT dismissed();
    // Nothing typed here reaches the window below.
    event->accept();
}

void ModalBarrier::mousePressEvent(QMouseEvent *event)
{
    if (!m_card || !m_card->geometry().contains(event->position().toPoint()))
        Q_EMIT dismissed();
}

void ModalBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * dimOpacity)));
}

void ModalBarrier::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void ModalBarrier::placeCard()
{
    if (!m_card)
        return;
    const QSize size = CardSize::of(m_card).sizeIn(this->size(), *m_card);
    m_card->setGeometry((width() - size.width()) / 2, std::max(CardSize::windowMargin, (height() - size.height()) / 2),
                        size.width(), size.height());
}
