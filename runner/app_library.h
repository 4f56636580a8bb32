#pragma once

#include "channel/app_host.h"

#include <QLibrary>
#include <QString>

// The application library, found beside the program and loaded at start.
class AppLibrary {
public:
    // Loads the library and resolves its entry point; on failure returns false
    // and errorString() says why.
    bool load();
    QString errorString() const { return m_error; }

    // Runs the application's entry point. Only valid after load() succeeded.
    void run(AppHost *host) const;

private:
    QLibrary m_library;
    TessalineAppMainFn m_entry = nullptr;
    QString m_error;
};
