/*
 * Composes the list anew on each call by joining fixed file names to the library, data and asset
 * folders; it neither opens the files nor checks that they exist, so a caller must do that.
 */
#include "app/loaded_files.h"

#include "app/agents/mcp_installer.h"
#include "app/common/library_folder.h"

#include <QDir>

using namespace Qt::StringLiterals;

QList<LoadedFile> appLoadedFiles()
{
    const QDir libraries(applicationLibraryFolder());
    const QDir data(appDataFolder());
    return {
        {u"audio library"_s, libraries.filePath(u"libAppMedia.so"_s)},
        {u"math library"_s, libraries.filePath(u"libAppMath.so"_s)},
        {u"MathJax"_s, data.filePath(u"mathjax/tex-svg.js"_s)},
        {u"KaTeX"_s, appAssetPath(u"katex/katex.min.js"_s)},
        {u"web clipper extension"_s, appAssetPath(u"extension/tessaline-clipper.zip"_s)},
        {u"MCP server script"_s, McpInstaller::scriptAssetPath()},
    };
}
