/*
 * Builds one list of labelled paths, first a fixed set for the program and then whatever the
 * application library reports about itself, and prints a line for each. The second half is known
 * only once the library has loaded and its symbol has resolved. When that fails, the fixed files
 * are still listed but the result is 1.
 */
#include "runner/install_check.h"

#include "channel/app_host.h"
#include "channel/install_layout.h"
#include "runner/voice_engine/asr_build_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QList>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

int runInstallCheck()
{
    const QDir program(QCoreApplication::applicationDirPath());
    QList<std::pair<QString, QString>> files = {
        {u"application library"_s, program.filePath(u"libApp.so"_s)},
        {u"export module"_s, program.filePath(u"libTessalineExport.so"_s)},
        {u"paper reader module"_s, program.filePath(u"libTessalinePaperReader.so"_s)},
        {u"speech model check"_s, program.filePath(QString::fromLatin1(kAsrCheckProgramName))},
        {u"ONNX Runtime"_s, program.filePath(u"libonnxruntime.so"_s)},
        {u"sherpa-onnx"_s, program.filePath(u"libsherpa-onnx-c-api.so"_s)},
        {u"export page MathJax"_s, QDir(dataFolderFor(program.path())).filePath(u"mathjax/tex-svg.js"_s)},
    };
    QLibrary app(program.filePath(u"libApp.so"_s));
    const auto loadedFiles = reinterpret_cast<TessalineAppLoadedFilesFn>(app.resolve(kTessalineAppLoadedFilesSymbol));
    if (loadedFiles) {
        // A line "fonts", tab, "/a/b" gives the label "fonts" and the path "/a/b". The path is
        // everything after the first tab, so further tabs stay in it.
        const QStringList lines = QString::fromUtf8(loadedFiles()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            files.append({line.section(u'\t', 0, 0), line.section(u'\t', 1)});
    } else {
        std::fprintf(stderr, "cannot load the application library: %s\n", qPrintable(app.errorString()));
    }

    // Without the library's own list the check cannot pass, even if every fixed file is found.
    bool complete = loadedFiles != nullptr;
    for (const auto &[what, path] : files) {
        const bool found = QFileInfo::exists(path);
        complete = complete && found;
        std::printf("%s\t%s\t%s\n", found ? "ok" : "missing", qPrintable(what), qPrintable(path));
    }
    return complete ? 0 : 1;
}
