#include "runner/install_check.h"
#include "runner/main_window.h"

#include <QApplication>
#include <QIcon>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--check-install") == 0) {
        QCoreApplication app(argc, argv);
        return runInstallCheck();
    }
    // The embedded browser refuses to start as root with its sandbox on.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The FFmpeg media backend crashes without an audio device.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Qt::AA_ShareOpenGLContexts is deliberately left off: it makes Qt load the
    // whole GL stack before the first frame (about 40 ms here), while the web
    // views, made later and rarely, do not need a shared context.

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    // Docks match the window to the desktop entry "tessaline.desktop" (its
    // StartupWMClass is the application name, which X11 gets as WM_CLASS).
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaline"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tessaline"), QIcon(QStringLiteral(":/tessaline.svg"))));
    QApplication::setQuitOnLastWindowClosed(true);

    // Showing the window starts Qt's accessibility bridge, which asks for the
    // desktop bus to look for a screen reader. Without one (no
    // DBUS_SESSION_BUS_ADDRESS), the bus library would launch a private bus
    // (dbus-launch) before the first frame, on which no screen reader can be
    // waiting; a desktop's screen reader is found through the X11 root window
    // all the same. So the bridge is shown an address that fails at once, and
    // the variable is unset again before any other thread starts: the keyring
    // may still launch the bus it needs later.
    const bool noDesktopBus = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (noDesktopBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    MainWindow window;
    window.show();
    if (noDesktopBus)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    window.loadApplication();
    return app.exec();
}
