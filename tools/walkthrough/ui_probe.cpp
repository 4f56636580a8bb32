/*
 * Input is sent through zero-delay timers, so each press helper returns before its widget has seen
 * anything, and the caller must then await waitFor or settle to observe the result. Both of these
 * poll every 50 ms through coroutine sleeps, which keeps the event loop running; settle does so by
 * comparing successive text snapshots from screenState. The helpers keep no state between calls.
 */
#include "tools/walkthrough/ui_probe.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTextStream>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace UiProbe {

void click(QWidget *widget, Qt::MouseButton button, std::optional<QPoint> pos)
{
    // The widget may be deleted before the timer fires, so the lambda checks a guarded pointer.
    // The position is fixed now, in widget coordinates: a 100x30 widget gives (49,14), even if it
    // is resized before the press.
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
        // Handling the menu event can destroy the widget, so the pointer is tested again before
        // the release.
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
        // Focus comes first so that the widget is ready for keys; Ctrl+A then selects the old
        // text, and the first typed character replaces it.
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
        // The position is in menu coordinates, while click expects those of the row's own widget.
        click(face, Qt::LeftButton, face->mapFrom(menu, at));
        return;
    }
    click(menu, Qt::LeftButton, at);
}

QCoro::Task<bool> waitFor(const std::function<bool()> &ready, int timeoutMs)
{
    // Only the sleeps are counted, not the time spent in ready(). With timeoutMs 100 it looks at
    // 0, 50 and 100, sleeps once more and takes a last look.
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (ready())
            co_return true;
        co_await QCoro::sleepFor(50ms);
    }
    co_return ready();
}

QByteArray screenState()
{
    QByteArray state;
    QTextStream out(&state);
    const auto describe = [&out](const QWidget *widget, QPoint at) {
        out << widget->metaObject()->className() << ' ' << at.x() << ',' << at.y() << ' ' << widget->width() << 'x'
            << widget->height();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            out << ' ' << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            out << ' ' << button->text();
        out << '\n';
    };
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        describe(top, top->pos());
        for (const QWidget *child : top->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            describe(child, child->mapTo(top, QPoint(0, 0)));
            // The fade from one theme to the other moves on each look
            // until it is gone.
            if (child->objectName() == QLatin1String("ThemeTransition"))
                out << QDateTime::currentMSecsSinceEpoch() << '\n';
        }
    }
    // The stream buffers its output, so the text must reach the array before it is returned.
    out.flush();
    return state;
}

QCoro::Task<> settle(int timeoutMs)
{
    QByteArray last = screenState();
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        // Sleeping before the second look lets presses already posted run first.
        co_await QCoro::sleepFor(50ms);
        QByteArray now = screenState();
        if (now == last)
            co_return;
        last = std::move(now);
    }
}

void closeStrayWindows()
{
    // Nested popups close from the topmost down.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QDialog *dialog : allVisible<QDialog>())
        dialog->reject();
}

} // namespace UiProbe
