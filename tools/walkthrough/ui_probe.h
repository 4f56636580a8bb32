#pragma once

#include <QApplication>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAction;
class QMenu;

// Finding and pressing widgets of the running interface the way a user
// reaches them: by their class and object name among the widgets on screen,
// pressed with real mouse and key events.
//
// Presses are posted to the event loop rather than sent at once: a button
// that opens a modal dialog runs the dialog's own event loop inside the
// press, and the walk (a coroutine resumed by timers) keeps running inside
// that loop to look at the dialog and close it.
namespace UiProbe {

// The first visible widget of type T (with that object name, when given)
// in any window, dialog or popup; nullptr when none is shown.
template <typename T>
T *visible(const QString &objectName = {})
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto *self = qobject_cast<T *>(top); self && (objectName.isEmpty() || top->objectName() == objectName))
            return self;
        for (T *child : top->findChildren<T *>(objectName)) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

// Every visible widget of type T with that object name (any when empty).
template <typename T>
QList<T *> allVisible(const QString &objectName = {})
{
    QList<T *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (T *child : top->findChildren<T *>(objectName)) {
            if (child->isVisible())
                shown << child;
        }
    }
    return shown;
}

// A left click (or button) at pos inside widget, default its centre.
void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> pos = std::nullopt);
// A secondary click at pos inside widget, with the context menu event the
// platform sends with it.
void contextClick(QWidget *widget, QPoint pos);
// Types text into widget, key by key; selectAll first replaces what is there.
void type(QWidget *widget, const QString &text, bool selectAll = false);
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks the entry of an open menu (also an entry drawn by a widget).
void choose(QMenu *menu, QAction *action);

// Waits until ready() holds, looking every 50 ms; false after timeoutMs.
// The deadline is generous: a loaded machine may take seconds to show what
// a quiet one shows at once. ready must outlive the wait: callers pass a
// local, never a temporary (GCC 12 destroys temporaries of a co_await
// expression too early).
QCoro::Task<bool> waitFor(const std::function<bool()> &ready, int timeoutMs = 30000);
// What the shown widgets look like: every window's and visible widget's
// class, place, size and text, and the time while a theme fade runs. Equal
// between two looks when the interface has caught up with what was done.
QByteArray screenState();
// Waits until queued events, layouts and paints have run: the screen state
// is the same at two looks in a row. A screen that keeps moving (an
// animation) is taken as it is after timeoutMs.
QCoro::Task<> settle(int timeoutMs = 10000);

// Closes whatever a failed step left open: popups, then dialogs.
void closeStrayWindows();

} // namespace UiProbe
