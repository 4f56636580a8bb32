#pragma once

// The host program's side of the binding for the tools that drive the real
// interface (screenshots, the new-user walk): one window of the program's
// size, the export channel and the paper reader's web view as the host
// program provides them.
#include "app/export/export_service.h"
#include "app/ui/paper_reader_view.h"
#include "channel/app_host.h"
#include "runner/html_pdf_bridge.h"
#include "runner/paper_reader/paper_reader_native_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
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

// Runs a driver's walk (its run() yields the exit code) and ends the event
// loop with that code.
template <typename Driver>
QCoro::Task<> runAndQuit(Driver &driver)
{
    const int code = co_await driver.run();
    QCoreApplication::exit(code);
}
