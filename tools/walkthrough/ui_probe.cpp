#include "tools/walkthrough/ui_probe.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace UiProbe {

void click(QWidget *widget, Qt::MouseButton button, std::optional<QPoint> pos)
{
    QPointer<QWidget> target = widget;
    const QPoint at = pos.value_or(widget->rect().center());
    QTimer::singleShot(0, widget, [target, button, at] {
        if (target)
            QTest::mouseClick(target, button, Qt::NoModifier, at);
    });
}

void contextClick(QWidget *widget, QPoint pos)
{
    QPointer<QWidget> target = widget;
    QTimer::singleShot(0, widget, [target, pos] {
        if (!target)
            return;
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, pos);
        // A menu opened here runs until it is closed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
        if (target)
            QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, pos);
    });
}

void type(QWidget *widget, const QString &text, bool selectAll)
{
    QPointer<QWidget> target = widget;
    QTimer::singleShot(0, widget, [target, text, selectAll] {
        if (!target)
            return;
        target->setFocus(Qt::OtherFocusReason);
        if (selectAll)
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, text);
    });
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWidget> target = widget;
    QTimer::singleShot(0, widget, [target, key, modifiers] {
        if (target)
            QTest::keyClick(target, key, modifiers);
    });
}

void choose(QMenu *menu, QAction *action)
{
    const QPoint at = menu->actionGeometry(action).center();
    // A row drawn by a widget takes the click itself.
    if (auto *row = qobject_cast<QWidgetAction *>(action); row && row->defaultWidget()) {
        QWidget *face = row->defaultWidget();
        click(face, Qt::LeftButton, face->mapFrom(menu, at));
        return;
    }
    click(menu, Qt::LeftButton, at);
}

QCoro::Task<bool> waitFor(const std::function<bool()> &ready, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (ready())
            co_return true;
        co_await QCoro::sleepFor(50ms);
    }
    co_return ready();
}

QCoro::Task<> settle(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

void closeStrayWindows()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QDialog *dialog : allVisible<QDialog>())
        dialog->reject();
}

} // namespace UiProbe
