/*
 * Sends synthetic mouse input over its own X connection. A click carries no position, so moveTo
 * has to come first, and it waits for the server so that the pointer is in place by then.
 */
#include "bench/home/x11_pointer.h"

// Xlib comes last so its macros cannot reach the Qt headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

} // namespace

X11Pointer::X11Pointer(const QString &displayName)
{
    Display *opened = XOpenDisplay(displayName.toLocal8Bit().constData());
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // A server without XTEST is treated like one that did not open, so a non-null m_display
    // vouches for both.
    if (opened && !XTestQueryExtension(opened, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(opened);
        opened = nullptr;
    }
    m_display = opened;
}

X11Pointer::~X11Pointer()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

bool X11Pointer::moveTo(unsigned long window, QPoint point) const
{
    if (!m_display)
        return false;
    Display *dpy = display(m_display);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, Window(window), DefaultRootWindow(dpy), point.x(), point.y(), &rootX, &rootY,
                               &child))
        return false;
    // XTEST wants root coordinates: point (10, 20) in a window at (300, 200) becomes (310, 220).
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XSync(dpy, False);
    return true;
}

bool X11Pointer::click() const
{
    if (!m_display)
        return false;
    Display *dpy = display(m_display);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    // Sends the queued events without waiting for the server to handle them.
    XFlush(dpy);
    return true;
}
