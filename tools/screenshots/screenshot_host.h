#pragma once

// The host program's side of the binding for the tools that drive the real
// interface (screenshots, the new-user walk): one window of the program's
// size, the export channel and the paper reader's web view as the host
// program provides them.
#include "app/export/export_service.h"
#include "app/ui/reader/paper_reader_view.h"
#include "channel/app_host.h"
#include "runner/html_pdf_bridge.h"
#include "runner/paper_reader/paper_reader_native_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <qcoro/qcorotask.h>

inline constexpr QPoint kWindowAt{40, 10};
inline constexpr QSize kWindowSize{1180, 780};

// The host program's side of the binding: the root view fills one window.
class ScreenshotHost final : public AppHost {
public:
    ScreenshotHost()
    {
        m_window.setWindowTitle(QStringLiteral("Tessaline"));
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_window.setGeometry(QRect(kWindowAt, kWindowSize));
        m_window.show();
    }
    ChannelMessenger *messenger() override { return &m_messenger; }
    // The export channel as the host program answers it.
    void installExport()
    {
        HtmlPdfBridge::registerWith(MethodChannel(&m_messenger, QStringLiteral("tessaline/export"), ChannelSide::Host));
        ExportService::setHostMessenger(&m_messenger);
    }
    // The paper reader's web view as the host program makes it.
    void installPaperReader()
    {
        class NativeViews final : public PlatformViewFactory {
        public:
            QWidget *create(qint64 viewId, const QVariantMap &arguments, const MethodChannel &channel) override
            {
                return new PaperReaderNativeView(viewId, arguments, channel);
            }
        };
        m_views.registerViewFactory(QStringLiteral("tessaline/paper_reader"), QStringLiteral("tessaline/paper_reader_"),
                                    std::make_unique<NativeViews>());
        PaperReaderView::setViewRegistry(&m_views);
    }
    PlatformViewRegistry *viewRegistry() override { return &m_views; }
    void setRootView(QWidget *root) override { m_window.layout()->addWidget(root); }
    QWidget &window() { return m_window; }

private:
    QWidget m_window;
    ChannelMessenger m_messenger;
    PlatformViewRegistry m_views{&m_messenger};
};

// Saves the screen, or the part of it at area, as a PNG file at path and
// prints the path; false when the file cannot be written.
inline bool saveScreen(const QString &path, const QRect &area = {})
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot =
        area.isNull() ? screen->grabWindow(0) : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(path))
        return false;
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A driver's record of failed steps: calling it reports one (and gives 1);
// any() says whether a step failed.
class FailureLog {
public:
    explicit FailureLog(const char *tool)
        : m_tool(tool)
    {
    }
    int operator()(const char *why)
    {
        std::fprintf(stderr, "%s: %s\n", m_tool, why);
        m_failed = true;
        return 1;
    }
    bool any() const { return m_failed; }

private:
    const char *m_tool;
    bool m_failed = false;
};

// Runs a driver's walk (its run() yields the exit code) and ends the event
// loop with that code.
template <typename Driver>
QCoro::Task<> runAndQuit(Driver &driver)
{
    const int code = co_await driver.run();
    QCoreApplication::exit(code);
}

// The main of a screenshot tool: `program <folder> [zh|en]`. Makes the folder
// and runs Driver(folder, language) in the application's event loop.
template <typename Driver>
int runScreenshotTool(int argc, char **argv, const char *program)
{
    // Progress shows as it happens, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HtmlPdfBridge::registerPageScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <folder> [zh|en]\n", program);
        return 2;
    }
    QDir().mkpath(args.at(1));
    Driver driver(args.at(1), args.value(2, QStringLiteral("zh")));
    QTimer::singleShot(0, [&driver] { runAndQuit(driver); });
    return app.exec();
}
