#include "app/ui/sync/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches every event of the application until a widget of the watched tree
// paints: a container covered by opaque children may never get a paint event
// of its own.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget *widget, std::function<void()> then)
        : QObject(widget)
        , m_widget(widget)
        , m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !receiver->isWidgetType())
            return false;
        auto *painted = static_cast<QWidget *>(receiver);
        if (painted != m_widget && !m_widget->isAncestorOf(painted))
            return false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, m_widget, std::move(m_then));
        deleteLater();
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget *widget, std::function<void()> then)
{
    new FirstPaintWatch(widget, std::move(then));
}
