#include "runner/app_library.h"

#include <QCoreApplication>

bool AppLibrary::load()
{
    m_library.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    m_entry = reinterpret_cast<TessalineAppMainFn>(m_library.resolve(kTessalineAppMainSymbol));
    if (!m_entry) {
        m_error = m_library.errorString();
        return false;
    }
    return true;
}

void AppLibrary::run(AppHost *host) const
{
    m_entry(host);
}
