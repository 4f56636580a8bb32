/*
 * Shows one message at a time in a bar floating above its host's bottom edge, until its time runs
 * out or its action is pressed. Each message passes through showMessageFor(), which first resets
 * the action, width and timer of the one before; showWithAction() then adds its own button and
 * width. The timer and the button both end in dismiss(). An event filter on the host keeps the bar
 * in place when the host is resized.
 */
#include "app/ui/desktop/home_toast.h"

#include "app/common/clock.h"
#include "app/ui/pal.h"
#include "app/ui/display_text.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kBottomGap = 24;
constexpr qreal kTextPx = 12.5;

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
    // Markup in a message, such as a note title containing tags, is shown as typed.
    m_label->setTextFormat(Qt::PlainText);
    // 12.5 logical pixels, the unit of every size in the interface.
    QFont font = m_label->font();
    // Set in points because setPixelSize() takes whole pixels only: at 96 dpi, 12.5 * 72 / 96
    // gives 9.375 points.
    font.setPointSizeF(kTextPx * 72.0 / m_label->logicalDpiY());
    m_label->setFont(font);

    m_action->setObjectName(QStringLiteral("HomeToastAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setAutoDefault(false);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Moved out and the bar dismissed before the call, because the action may show a new
        // toast: that would reset m_onAction while it runs, and a later dismiss would hide the new
        // message.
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

    // The bar is in no layout of the host, so it has to watch for resizes itself.
    if (host)
        host->installEventFilter(this);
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
    m_onAction = {};
    m_action->hide();
    m_width = kWidth;
    setFixedWidth(m_width);
    m_timer->cancel();
    hide();
    // Messages can carry a note's title or a file's name.
    m_label->setText(displayText(message, DisplayLines::Many));
    adjustSize();
    place();
    show();
    // Brings the bar above siblings that were added to the host after it.
    raise();
    m_timer->start(durationMs, [this] { dismiss(); });
}

void HomeToast::showWithAction(const QString &message, const QString &actionText, std::function<void()> onAction,
                               qint64 durationMs, int width)
{
    // Has to come first, since it clears the action and resets the width. The bar is placed again
    // at the end because the new width and the button can change its height.
    showMessageFor(message, durationMs);
    m_onAction = std::move(onAction);
    m_action->setText(actionText);
    m_action->show();
    m_width = width;
    setFixedWidth(m_width);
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
    // A hidden bar reports no message. isHidden() keeps the answer right even while the host
    // itself is not shown.
    return isHidden() ? QString() : m_label->text();
}

void HomeToast::rebuild()
{
    // An inverse bar, as snack bars are: dark on the light page, a raised
    // grey one on the dark page.
    const QColor background = Pal::isLight() ? Pal::textStrong() : Pal::popupBg();
    const QColor text = Pal::isLight() ? Pal::card() : Pal::textStrong();
    // On the light page the border takes the background's colour, so it vanishes without changing
    // the bar's size between themes.
    setStyleSheet(QStringLiteral("QFrame#HomeToast { background: %1; border: 1px solid %2; border-radius: 9px; }"
                                 "QLabel#HomeToastText { color: %3; background: transparent; }"
                                 "QPushButton#HomeToastAction { color: %4; background: transparent; border: none;"
                                 " font-weight: 600; padding: 0 2px; }")
                      .arg(background.name(), Pal::isLight() ? background.name() : Pal::border().name(), text.name(),
                           (Pal::isLight() ? Pal::accentTint() : Pal::accentText()).name()));
}

bool HomeToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        place();
    // The event is only observed; the base class's answer lets it go on to the host.
    return QFrame::eventFilter(watched, event);
}

void HomeToast::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The wrapped label makes the height depend on the width; a result of zero or less means the
    // layout gives no such height, and the size hint is used.
    const int height = heightForWidth(m_width) > 0 ? heightForWidth(m_width) : sizeHint().height();
    resize(m_width, height);
    // In a host 1000 by 700, a bar 400 wide and 44 high goes to x = 300 and y = 700 - 44 - 24 =
    // 632.
    move((host->width() - m_width) / 2, host->height() - height - kBottomGap);
}
