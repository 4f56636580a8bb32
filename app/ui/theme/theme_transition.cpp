#include "app/ui/theme/theme_transition.h"

#include "app/common/clock.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>

qreal ThemeTransition::progress(qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    if (elapsedMs >= kDurationMs)
        return 1;
    return qreal(elapsedMs) / qreal(kDurationMs);
}

ThemeTransition::ThemeTransition(QWidget *host, QPixmap before)
    : QWidget(host)
    , m_before(std::move(before))
    , m_startMs(Clock::instance().nowMs())
    , m_timer(Clock::instance().createTimer())
{
    setObjectName(QStringLiteral("ThemeTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    show();
    raise();
    frame();
}

ThemeTransition::~ThemeTransition() = default;

qreal ThemeTransition::opacity() const
{
    return 1 - progress(Clock::instance().nowMs() - m_startMs);
}

void ThemeTransition::frame()
{
    const qint64 left = kDurationMs - (Clock::instance().nowMs() - m_startMs);
    if (left <= 0) {
        hide();
        deleteLater();
        return;
    }
    update();
    // The last frame falls on the end, not a frame after it.
    m_timer->start(std::min(kFrameMs, left), [this] { frame(); });
}

void ThemeTransition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.drawPixmap(0, 0, m_before);
}

bool ThemeTransition::eventFilter(QObject *watched, QEvent *event)
{
    // The window keeps its size during 200 ms as a rule; if it does not,
    // the picture still covers it from the top left.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
