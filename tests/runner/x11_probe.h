#pragma once

#include <QColor>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Helpers for driving a real program on a private X server: start the server,
// find the program's window and read what a window manager or a user would
// see. Xlib's headers stay inside the source file, because their macros (None,
// Bool, Status, ...) break Qt and GoogleTest code.
namespace X11Probe {

// An X window id (Xlib's Window); 0 means "no window".
using WindowId = unsigned long;

// Makes the kernel kill the child with SIGKILL when this process ends, so no
// server or program outlives a crashed test. Call before start().
void killWithParent(QProcess &process);

// The environment for a Qt program that should open its windows on the given
// display through the xcb platform; everything else is this process's own
// environment (HOME, XDG folders).
QProcessEnvironment displayEnvironment(const QString &displayName);

// A private Xvfb server with one 24-bit screen and no window manager. The
// server is stopped when the object goes away.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    Q_DISABLE_COPY_MOVE(XvfbServer)

    // Starts the server on a free display and waits until it accepts clients.
    // False, with the reason in *error, when it cannot start.
    bool start(QSize screenSize, QString *error);
    void stop();

    // ":N" once started; empty before.
    QString displayName() const { return m_displayName; }

private:
    QProcess m_process;
    QString m_displayName;
};

// One client connection to an X server. X errors (a window that went away
// between two requests) are ignored and show up as empty answers.
class Connection {
public:
    explicit Connection(const QString &displayName);
    ~Connection();
    Q_DISABLE_COPY_MOVE(Connection)

    bool isOpen() const { return m_display != nullptr; }

    // The first viewable window, depth-first from the root, whose WM_NAME is
    // title; 0 when there is none. Unmapped helper windows that carry the
    // same name (a client leader) are skipped.
    WindowId findViewableWindow(const QString &title) const;

    // The window's inside area in root coordinates; empty once it is gone.
    std::optional<QRect> geometry(WindowId window) const;

    // The minimum size from WM_NORMAL_HINTS; empty when the hint is not set.
    std::optional<QSize> minimumSizeHint(WindowId window) const;

    // The colour at a point in window coordinates; empty when it cannot be
    // read (the window is not viewable, or the point lies outside it).
    std::optional<QColor> pixel(WindowId window, QPoint point) const;

    // Asks the window's client to close the window with WM_DELETE_WINDOW, the
    // way a window manager's close button does. False when the message could
    // not be sent.
    bool requestClose(WindowId window) const;

private:
    void *m_display = nullptr; // Xlib's Display *
};

} // namespace X11Probe
