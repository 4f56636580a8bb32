#pragma once

#include <QPoint>
#include <QString>

// Moves the pointer of an X server and presses its buttons through the XTEST
// extension, as a user's mouse does: the program under the pointer gets
// ordinary input events. Xlib stays inside the source file.
class X11Pointer {
public:
    explicit X11Pointer(const QString &displayName);
    ~X11Pointer();
    X11Pointer(const X11Pointer &) = delete;
    X11Pointer &operator=(const X11Pointer &) = delete;

    // Whether the display is open and has the XTEST extension.
    bool isOpen() const { return m_display != nullptr; }

    // Moves the pointer to point (window coordinates) and waits until the
    // server has handled the move.
    bool moveTo(unsigned long window, QPoint point) const;
    // A press and a release of the primary button where the pointer is, sent
    // together.
    bool click() const;

private:
    void *m_display = nullptr; // Xlib's Display *
};
