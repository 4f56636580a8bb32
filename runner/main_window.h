#pragma once

#include "runner/app_library.h"
#include "runner/host_binding.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The one window of the program. Its set-up creates the application binding,
// sizes and centres the window, and installs the native channels; the
// application's entry point runs once the event loop starts.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{1180, 780};
    static constexpr QSize kMinimumSize{940, 600};
    // The application starts after the window's first frame, or this long
    // after the event loop starts when no frame comes.
    static constexpr int kLatestStartMs = 100;

    explicit MainWindow(QWidget *parent = nullptr);

    // Starts loading the application library, which runs after the window's
    // first frame. A library that cannot be loaded ends the program with code
    // 1 and the reason on standard error.
    void loadApplication();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startApplication();
    void showRootView(QWidget *root);
    void installNativeServices();
    void centreOnScreen();

    HostBinding m_binding;
    AppLibrary m_app;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_root;
    bool m_appStarted = false;
    bool m_appStartQueued = false;
};
