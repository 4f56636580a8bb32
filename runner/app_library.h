#pragma once

#include "channel/app_host.h"

#include <QLibrary>
#include <QString>
#include <functional>
#include <thread>

// The application library, found beside the program. Mapping and linking it
// and the libraries it needs takes several milliseconds, so it loads on a
// thread of its own while the window shows its first frame.
class AppLibrary {
public:
    AppLibrary() = default;
    ~AppLibrary();
    Q_DISABLE_COPY_MOVE(AppLibrary)

    // Starts loading the library beside the program; once it is loaded,
    // afterLoad runs on the same thread.
    void startLoading(std::function<void()> afterLoad = {});
    // Waits for the load that startLoading began (and what runs after it)
    // and resolves the entry point; on failure returns false and
    // errorString() says why.
    bool finishLoading();
    QString errorString() const { return m_error; }
    // Runs the application's entry point. Only valid after finishLoading()
    // succeeded.
    void run(AppHost *host) const;

private:
    void load(const QString &path);

    std::thread m_loader;
    QLibrary m_library;
    TessalineAppMainFn m_entry = nullptr;
    QString m_error;
};
