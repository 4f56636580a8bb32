#pragma once

#include <QWebEngineUrlScheme>

// The address scheme of the export's print pages. The web engine takes new
// schemes only before its first page exists, and the process has two places
// that may make that first page (formulas in the interface, PDF export in the
// host), both loaded on first use. Each calls this before making a page; the
// first call registers, later ones find the scheme known. Include it only
// from code that links the web engine.
namespace WebPageSchemes {

inline constexpr const char *exportScheme = "tessaline-export";

inline void registerAll()
{
    if (!QWebEngineUrlScheme::schemeByName(exportScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(exportScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace WebPageSchemes
