/*
 * Turns the path in a mind map's file link into text to preview, or into the reason it cannot be
 * shown. read runs a chain of checks and stops at the first that fails, leaving the text empty and
 * the problem set; problemMessage then words that problem in Chinese and English. Folder and file
 * are compared in canonical form, so ".." segments and symbolic links are followed before the
 * comparison.
 */
#include "app/ui/mind_map/mind_map_file_link.h"

#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace MindMapFileLink {

namespace {

bool _isTextName(const QString &path)
{
    // Only what follows the last dot counts, in any letter case: "plan.v2.MD" passes, while a name
    // without a dot has an empty suffix and fails.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"md"_s || suffix == u"markdown"_s || suffix == u"txt"_s;
}

bool _isInside(const QString &canonicalFile, const QString &canonicalFolder)
{
    // The closing slash keeps sibling folders apart: without it "/work/map" would also match
    // "/work/mapping/a.md". The root folder "/" already ends in one, and the size test refuses a
    // path with nothing after the prefix.
    const QString prefix = canonicalFolder.endsWith(u'/') ? canonicalFolder : canonicalFolder + u'/';
    return canonicalFile.startsWith(prefix) && canonicalFile.size() > prefix.size();
}

} // namespace

QString resolve(const QString &linkPath, const QString &workspaceFolder)
{
    if (linkPath.startsWith(u'/'))
        return linkPath;
    QString base = trimText(workspaceFolder);
    if (base.isEmpty())
        return QString();
    // A folder of "/" becomes empty here, and the join below still gives "/a.md" for the link
    // "a.md".
    if (base.endsWith(u'/'))
        base.chop(1);
    return base + u'/' + linkPath;
}

FileLinkRead read(const QString &linkPath, const QString &workspaceFolder)
{
    FileLinkRead result;
    const QString folder = trimText(workspaceFolder);
    // Tested before the link is resolved, so even an absolute link is refused when there is no
    // folder to hold it against.
    if (folder.isEmpty()) {
        result.problem = FileLinkProblem::NoFolder;
        return result;
    }
    result.absolutePath = resolve(linkPath, folder);
    const QFileInfo info(result.absolutePath);
    if (!info.exists()) {
        result.problem = FileLinkProblem::Missing;
        return result;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = info.canonicalFilePath();
    // A folder that does not exist has an empty canonical path. Without the empty tests its prefix
    // would become "/" and match any absolute path.
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty() || !_isInside(canonicalFile, canonicalFolder)) {
        result.problem = FileLinkProblem::Outside;
        return result;
    }
    // The name that counts is the one the link finally leads to.
    const QFileInfo target(canonicalFile);
    if (!target.isFile() || !_isTextName(canonicalFile)) {
        result.problem = FileLinkProblem::NotText;
        return result;
    }
    if (target.size() > maxBytes) {
        result.problem = FileLinkProblem::TooLarge;
        return result;
    }
    QFile file(canonicalFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "cannot read the linked file" << canonicalFile << ":" << file.errorString();
        result.problem = FileLinkProblem::Unreadable;
        return result;
    }
    // One byte more than allowed tells a file that grew since it was sized.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        result.problem = FileLinkProblem::TooLarge;
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding takes place in the conversion to QString, so hasError has an answer only after
    // this line.
    QString text = decoder.decode(bytes);
    // U+0000 is valid UTF-8 and passes the decoder, so it is looked for separately to turn away
    // binary data.
    if (decoder.hasError() || text.contains(QChar(0))) {
        result.problem = FileLinkProblem::NotText;
        return result;
    }
    result.text = std::move(text);
    return result;
}

QString problemMessage(FileLinkProblem problem, const QString &path)
{
    switch (problem) {
    case FileLinkProblem::NoFolder:
        return trPair(u"这个导图的空间没有本地目录，无法打开文件链接："_s + path,
                      u"This mind map's Space has no local folder, so file links cannot open: "_s + path);
    case FileLinkProblem::Missing:
        return trPair(u"找不到本地文件："_s + path, u"Local file not found: "_s + path);
    case FileLinkProblem::Outside:
        return trPair(u"只能打开空间本地目录里的文件："_s + path,
                      u"Only files inside the Space's local folder can be opened: "_s + path);
    case FileLinkProblem::NotText:
        return trPair(u"只能预览文本或 Markdown 文件："_s + path,
                      u"Only text or Markdown files can be previewed: "_s + path);
    case FileLinkProblem::TooLarge:
        return trPair(u"文件太大，无法预览："_s + path, u"File too large to preview: "_s + path);
    case FileLinkProblem::Unreadable:
        return trPair(u"无法读取本地文件："_s + path, u"Cannot read the local file: "_s + path);
    }
    return QString();
}

} // namespace MindMapFileLink
