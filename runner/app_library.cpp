/*
 * Loads a shared library on a worker thread and calls the entry point resolved from it. The worker
 * writes m_entry and m_error without a lock; the join in finishLoading() is what lets the calling
 * thread read them. The order is therefore startLoading(), finishLoading(), then run() or
 * errorString().
 */
#include "runner/app_library.h"

#include <QCoreApplication>

AppLibrary::~AppLibrary()
{
    // Destroying a thread that is still joinable ends the program, so this joins even when
    // finishLoading() was not called.
    if (m_loader.joinable())
        m_loader.join();
}

void AppLibrary::startLoading(std::function<void()> afterLoad)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so");
    m_loader = std::thread([this, path, afterLoad = std::move(afterLoad)] {
        load(path);
        if (m_entry && afterLoad)
            afterLoad();
    });
}

bool AppLibrary::finishLoading()
{
    if (m_loader.joinable())
        m_loader.join();
    return m_entry != nullptr;
}

void AppLibrary::load(const QString &path)
{
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return;
    }
    m_entry = reinterpret_cast<TessalineAppMainFn>(m_library.resolve(kTessalineAppMainSymbol));
    if (!m_entry)
        m_error = m_library.errorString();
}

void AppLibrary::run(AppHost *host) const
{
    m_entry(host);
}
