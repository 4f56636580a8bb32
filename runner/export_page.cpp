/*
 * Accepting the page address in the main frame sets m_loaded, after which even a reload is
 * refused.
 */
#include "runner/export_page.h"

#include "runner/export_page_scheme.h"

bool ExportPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (m_loaded || !isMainFrame || url != ExportPageScheme::pageUrl())
        return false;
    m_loaded = true;
    return true;
}
