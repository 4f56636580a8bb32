/*
 * Shows one message at a time over the host widget and hides it when its timer runs out. The show
 * methods all pass through present(), which clears the previous message's action and timer, sets
 * the width and style, then places the bar and starts the new timer. showWithAction() adds its
 * button and width on top of that, so it has to call present() first. place() computes the
 * geometry from m_width and m_plain, and runs again when the host is resized.
 */
#include "app/ui/home/home_toast.h"

#include "app/common/clock.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/display_text.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kBottomGap = 24;

// Sizes are logical pixels, the unit of every size in the interface.
void setTextPixels(QLabel *label, qreal px)
{
    QFont font = label->font();
    // A point is 1/72 inch, so at 96 dpi 12.5 pixels become 12.5 * 72 / 96 = 9.375 points.
    font.setPointSizeF(px * 72.0 / label->logicalDpiY());
    label->setFont(font);
}

} // namespace

HomeToast::HomeToast(QWidget *host)
    : QFrame(host)
    , m_label(new QLabel(this))
    , m_action(new QPushButton(this))
    , m_timer(Clock::instance().createTimer())
{
    setObjectName(QStringLiteral("HomeToast"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedWidth(kWidth);

    m_label->setObjectName(QStringLiteral("HomeToastText"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    setTextPixels(m_label, kToastTextPx);

    m_action->setObjectName(QStringLiteral("HomeToastAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    // Inside a dialog an auto-default button could be triggered by Enter; this one should react to
    // its own click.
    m_action->setAutoDefault(false);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Moved to a local before it runs: the callback may show another message, and present()
        // would then clear m_onAction while it was still executing. Dismissing first also keeps
        // such a new message on screen.
        std::function<void()> onAction = std::move(m_onAction);
        dismiss();
        if (onAction)
            onAction();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->addWidget(m_label, 1);
    row->addWidget(m_action);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);

    // The host's resize events arrive in eventFilter(), which keeps the bar in position.
    if (host)
        host->installEventFilter(this);
    // present() restyles only when the plain mode changes, so the first style has to be set here.
    rebuild();
    hide();
}

HomeToast::~HomeToast() = default;

void HomeToast::showMessage(const QString &message, bool sticky)
{
    showMessageFor(message, sticky ? kStickyMs : kShortMs);
}

void HomeToast::showMessageFor(const QString &message, qint64 durationMs)
{
    present(message, durationMs, false);
}

void HomeToast::showPlain(const QString &message, qint64 durationMs)
{
    present(message, durationMs, true);
}

void HomeToast::present(const QString &message, qint64 durationMs, bool plain)
{
    // Drops the previous message's action, so its button and callback can't carry over to this
    // one.
    m_onAction = {};
    m_action->hide();
    m_timer->cancel();
    hide();
    if (plain != m_plain) {
        m_plain = plain;
        setTextPixels(m_label, plain ? kPlainTextPx : kToastTextPx);
        rebuild();
    }
    QWidget *host = parentWidget();
    // A plain bar takes the host's present width; without a host it falls back to kWidth.
    m_width = plain && host ? host->width() : kWidth;
    setFixedWidth(m_width);
    // Messages can carry a note's title or a file's name.
    m_label->setText(displayText(message, DisplayLines::Many));
    adjustSize();
    place();
    show();
    raise();
    m_timer->start(durationMs, [this] { dismiss(); });
}

void HomeToast::showWithAction(const QString &message, const QString &actionText, std::function<void()> onAction,
                               qint64 durationMs, int width)
{
    // Comes first because present() hides the button, clears the callback and resets the width,
    // all of which are set below.
    showMessageFor(message, durationMs);
    m_onAction = std::move(onAction);
    m_action->setText(actionText);
    m_action->show();
    m_width = width;
    setFixedWidth(m_width);
    // The button narrows the text and the width may differ, so the wrapped height is worked out
    // again.
    place();
}

void HomeToast::dismiss()
{
    m_timer->cancel();
    m_label->clear();
    hide();
}

QString HomeToast::message() const
{
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while
    // the host is not on screen.
    return isHidden() ? QString() : m_label->text();
}

void HomeToast::rebuild()
{
    // The floating toast is rounded; the plain bar lies flat on the edge.
    // Selected by its class: an owner may rename a bar (the merge bar does).
    setStyleSheet(QStringLiteral("HomeToast { background: %1; border: none; border-radius: %2px; }"
                                 "QLabel#HomeToastText { color: %3; background: transparent; }"
                                 "QPushButton#HomeToastAction { color: %4; background: transparent; border: none;"
                                 " font-weight: 600; padding: 0 2px; }")
                      .arg(Pal::cardAlt().name())
                      .arg(m_plain ? 0 : 9)
                      .arg(Pal::text().name(), Pal::accentText().name()));
}

bool HomeToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
        // Only the plain bar changes width with its host; the floating one just moves.
        if (m_plain) {
            m_width = parentWidget()->width();
            setFixedWidth(m_width);
        }
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void HomeToast::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The wrapped text makes the height depend on the width; the size hint serves when the layout
    // gives no such height.
    const int height = heightForWidth(m_width) > 0 ? heightForWidth(m_width) : sizeHint().height();
    resize(m_width, height);
    // In a 1000 by 700 host, a floating bar 320 wide and 40 high goes to x = (1000 - 320) / 2 =
    // 340 and y = 700 - 40 - 24 = 636.
    if (m_plain)
        move(0, host->height() - height);
    else
        move((host->width() - m_width) / 2, host->height() - height - kBottomGap);
}
