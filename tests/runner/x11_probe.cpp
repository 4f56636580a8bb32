/*
 * Starts a private Xvfb server and questions its windows through Xlib. XvfbServer runs the server
 * as a child process and learns the display name from its output; a Connection then opens that
 * display as a client of its own. findViewableWindow() walks the window tree and yields the id
 * that the other queries take. A Connection that failed to open holds a null display, and its
 * queries then return an empty answer, 0 or false.
 */
#include "tests/runner/x11_probe.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Xlib comes last so its macros cannot reach the Qt headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Probe {

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

// Xlib's default handler ends the process on any error; a probe must survive
// a window that disappears between two requests.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// WM_NAME holds an ASCII title byte for byte whether the client wrote it as
// STRING, UTF8_STRING or COMPOUND_TEXT, so the raw bytes are compared.
bool hasName(Display *dpy, Window window, const QByteArray &name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Reads up to 1024 units of 32 bits, that is 4096 bytes, and leaves the property in place. A
    // window without the property gives Success with null data, hence the second test.
    if (XGetWindowProperty(dpy, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data) != Success ||
        !data)
        return false;
    const bool matches = format == 8 && QByteArray(reinterpret_cast<const char *>(data), int(count)) == name;
    XFree(data);
    return matches;
}

bool isViewable(Display *dpy, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Tests a child before its descendants and stops at the first match. A child with the right name
// that is not viewable is still searched below. A window that vanished makes XQueryTree() return
// 0, which ends only its own branch.
Window findWindow(Display *dpy, Window parent, const QByteArray &name)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (hasName(dpy, children[i], name) && isViewable(dpy, children[i]))
            found = children[i];
        else
            found = findWindow(dpy, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

// Scales one colour channel of a TrueColor pixel to 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no lowest bit for the loop below to find, and would make the divisor 0.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1UL))
        ++shift;
    const unsigned long maximum = mask >> shift;
    // With the mask 0xf800, shift is 11 and maximum 31, so a channel value of 16 becomes 16 * 255
    // / 31 = 131.
    return int(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

void killWithParent(QProcess &process)
{
    // Runs in the child before the program is executed, and the setting survives that. Linux ties
    // the signal to the thread that started the child, so that thread must live as long as the
    // child is needed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

QProcessEnvironment displayEnvironment(const QString &displayName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(QSize screenSize, QString *error)
{
    // Reads the server's error output before stop(), which also clears the display name, so a
    // failed start leaves it empty.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason + QStringLiteral(" ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    };
    // -displayfd 1 makes the server pick a free display and print its number
    // on standard output once it accepts connections; -noreset keeps it from
    // resetting each time its last client leaves; -br paints the root black,
    // so a window that has not drawn yet reads as black, not as the default
    // stipple.
    const QString screen = QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height());
    m_process.setProgram(QStringLiteral("Xvfb"));
    m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-noreset"), QStringLiteral("-br")});
    killWithParent(m_process);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("Xvfb did not start: %1.").arg(m_process.errorString()));

    const QDeadlineTimer deadline(15000);
    QByteArray output;
    // The number may arrive in pieces, so output is collected up to the newline, and the waits
    // share one deadline. An output of "99" and a newline becomes ":99".
    while (!output.contains('\n')) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            return fail(QStringLiteral("Xvfb reported no display within 15 s."));
        output += m_process.readAllStandardOutput();
    }
    m_displayName = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    return true;
}

void XvfbServer::stop()
{
    // terminate() lets the server clean up after itself; kill() follows only if it is still
    // running after 3 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_displayName.clear();
}

Connection::Connection(const QString &displayName)
{
    XSetErrorHandler(ignoreError);
    m_display = XOpenDisplay(displayName.toLocal8Bit().constData());
}

Connection::~Connection()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

WindowId Connection::findViewableWindow(const QString &title) const
{
    if (!m_display)
        return 0;
    Display *dpy = display(m_display);
    return findWindow(dpy, DefaultRootWindow(dpy), title.toUtf8());
}

std::optional<QRect> Connection::geometry(WindowId window) const
{
    if (!m_display)
        return std::nullopt;
    Display *dpy = display(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes) == 0)
        return std::nullopt;
    // attributes.x and attributes.y are relative to the parent window, so the window's own corner
    // (0, 0) is translated to the root instead.
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, window, attributes.root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return QRect(x, y, attributes.width, attributes.height);
}

std::optional<QSize> Connection::minimumSizeHint(WindowId window) const
{
    if (!m_display)
        return std::nullopt;
    XSizeHints hints{};
    long supplied = 0;
    // XGetWMNormalHints() can succeed with other hints alone; the flag tells whether the minimum
    // fields were set.
    if (XGetWMNormalHints(display(m_display), window, &hints, &supplied) == 0 || !(hints.flags & PMinSize))
        return std::nullopt;
    return QSize(hints.min_width, hints.min_height);
}

std::optional<QColor> Connection::pixel(WindowId window, QPoint point) const
{
    if (!m_display)
        return std::nullopt;
    XImage *image = XGetImage(display(m_display), window, point.x(), point.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0);
    const QColor colour(channel(value, image->red_mask), channel(value, image->green_mask),
                        channel(value, image->blue_mask));
    XDestroyImage(image);
    return colour;
}

bool Connection::requestClose(WindowId window) const
{
    if (!m_display)
        return false;
    Display *dpy = display(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const bool sent = XSendEvent(dpy, window, False, NoEventMask, &event) != 0;
    // Flushes the request and waits until the server has handled it; otherwise it could stay in
    // Xlib's output buffer.
    XSync(dpy, False);
    return sent;
}

} // namespace X11Probe
