#pragma once

#include <QWebEngineUrlScheme>

// The address schemes of the host's own pages: the export's print pages and
// the paper reader's page. The web engine takes new schemes only before its
// first page exists, and the process has several places that may make that
// first page (formulas in the interface, PDF export and the paper reader in
// the host), each loaded on first use. Each calls this before making a page; the
// first call registers, later ones find the scheme known. Include it only
// from code that links the web engine.
namespace WebPageSchemes {

inline constexpr const char *exportScheme = "tessaline-export";
inline constexpr const char *paperScheme = "tessaline-paper";

inline void registerAll()
{
    for (const char *name : {exportScheme, paperScheme}) {
        if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
            continue;
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // The paper page's own policy must hold for its own address too.
        const bool paper = qstrcmp(name, paperScheme) == 0;
        scheme.setFlags(paper ? QWebEngineUrlScheme::SecureScheme
                              : QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

} // namespace WebPageSchemes
