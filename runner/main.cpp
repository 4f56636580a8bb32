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

    MainWindow window;
    window.loadApplication();
    window.show();
    return app.exec();
}
