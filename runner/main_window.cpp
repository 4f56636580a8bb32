#include "runner/main_window.h"

#include "runner/font_config_warm_up.h"
#include "runner/export_module_loader.h"
#include "runner/paper_reader_view_factory.h"
#include "runner/voice_engine_bridge.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// Near-black shown until the application paints its own page.
const QColor kWindowBackground(18, 18, 18);
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , m_binding([this](QWidget *root) { showRootView(root); })
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    resize(kInitialSize);
    setMinimumSize(kMinimumSize);
    // Linux window managers draw their own title bar; the title still names
    // the window in task switchers.
    setWindowTitle(QStringLiteral("Tessaline"));
    centreOnScreen();
    installNativeServices();
}

void MainWindow::loadApplication()
{
    m_app.startLoading(&warmUpFontConfig);
    // The application starts once the event loop runs, after every native
    // handler is in place, so its first calls always find them; and once the
    // window has painted its first frame, which its start-up would otherwise
    // hold back (the library, then the font configuration, load meanwhile).
    // A window that is never painted (started hidden) starts it a little
    // later all the same.
    QTimer::singleShot(kLatestStartMs, this, [this] { startApplication(); });
}

void MainWindow::startApplication()
{
    if (m_appStarted)
        return;
    m_appStarted = true;
    if (!m_app.finishLoading()) {
        std::fprintf(stderr, "Tessaline could not load its application library: %s\n", qPrintable(m_app.errorString()));
        QCoreApplication::exit(1);
        return;
    }
    m_app.run(&m_binding);
}

void MainWindow::installNativeServices()
{
    ChannelMessenger *messenger = m_binding.messenger();
    VoiceEngineBridge::registerWith(MethodChannel(messenger, QStringLiteral("tessaline/engine"), ChannelSide::Host));
    ExportModuleLoader::registerWith(MethodChannel(messenger, QStringLiteral("tessaline/export"), ChannelSide::Host));
    m_binding.viewRegistry()->registerViewFactory(QStringLiteral("tessaline/paper_reader"),
                                                  QStringLiteral("tessaline/paper_reader_"),
                                                  std::make_unique<PaperReaderViewFactory>());
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::showRootView(QWidget *root)
{
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    if (root)
        m_layout->addWidget(root);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kWindowBackground);
    if (!m_appStarted && !m_appStartQueued) {
        // After this frame has reached the screen.
        m_appStartQueued = true;
        QTimer::singleShot(0, this, [this] { startApplication(); });
    }
}
