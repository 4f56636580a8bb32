/*
 * Rewrites the converter's Markdown in four regex passes, each working on the result of the one
 * before: embedded pictures, picture files, footnotes, superscripts. One PictureNamer serves both
 * picture passes, so its numbers run on across them and its count becomes imageCount. Embedded
 * pictures go first; their new links already name files of the images folder, which the second
 * pass leaves alone.
 */
#include "app/export/mineru_markdown.h"

#include "app/common/ecma_regex.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/export/pdf_import.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Names the pictures of one import.
class PictureNamer {
public:
    PictureNamer()
        : m_stamp(QDateTime::currentMSecsSinceEpoch())
    {
    }

    int count() const { return m_count; }
    // The stamp is taken once per import and the count rises with each call, so names within an
    // import differ: "pdf_1700000000000_1_4821.png", then "pdf_1700000000000_2_77.jpg". The random
    // part runs from 0 to 9998.
    QString next(const QString &extension)
    {
        ++m_count;
        return u"pdf_%1_%2_%3"_s.arg(m_stamp).arg(m_count).arg(QRandomGenerator::global()->bounded(9999)) + extension;
    }

private:
    qint64 m_stamp;
    int m_count = 0;
};

QString _embeddedExtension(const QString &type)
{
    if (type == u"png")
        return u".png"_s;
    if (type == u"webp")
        return u".webp"_s;
    return u".jpg"_s;
}

// Only the new name depends on this; the bytes are copied unchanged. "figs/A.PNG" gives ".png",
// "a.jpeg" gives ".jpg".
QString _fileExtension(const QString &source)
{
    const QString suffix = QFileInfo(source).suffix().toLower();
    if (suffix == u"png" || suffix == u"webp" || suffix == u"gif")
        return u"."_s + suffix;
    return u".jpg"_s;
}

// Standard Base64; the padding may be left out, but nothing else is
// forgiven.
std::optional<QByteArray> _decodeBase64(QString data)
{
    // The embedded pattern lets line breaks and spaces into the data, which the strict decoder
    // would reject.
    data.removeIf([](QChar c) { return isTrimSpace(c); });
    const QByteArray ascii = data.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Four characters carry three bytes. Two or three left over still hold whole bytes, but a
    // single one has just 6 bits, so a length of 5 is refused.
    if (!decoded || ascii.size() % 4 == 1)
        return std::nullopt;
    return *decoded;
}

bool _writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half picture
    // under this name.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString _pictureLink(const QString &alt, const QString &name)
{
    return u"!["_s + alt + u"]("_s + name + u")"_s;
}

bool _isRemote(const QString &source)
{
    return source.startsWith(u"http://") || source.startsWith(u"https://") || source.startsWith(u"data:");
}

// The file source names inside base, or none when it is not a plain
// relative path to an existing file that stays inside base.
std::optional<QString> _localPicture(const QString &source, const QDir &base)
{
    if (QDir::isAbsolutePath(source) || source.split(u'/').contains(u".."_s))
        return std::nullopt;
    const QFileInfo file(base.filePath(source));
    if (!file.isFile())
        return std::nullopt;
    // The closing slash keeps siblings out: with base "/tmp/out", "/tmp/outside/a.png" does not
    // start with "/tmp/out/". Both paths are canonical, so a symbolic link is judged by its
    // target.
    const QString root = base.canonicalPath() + u'/';
    if (!file.canonicalFilePath().startsWith(root))
        return std::nullopt;
    return file.filePath();
}

} // namespace

MineruMarkdown processMineruMarkdown(const QString &text, const QString &imagesFolder, const QString &baseFolder)
{
    static const EcmaRegex embedded(
        uR"(!\[([^\]]*)\]\(data:image/(jpeg|jpg|png|webp);base64,([A-Za-z0-9+/=\s]+)\))"_s);
    static const EcmaRegex picture(uR"(!\[([^\]]*)\]\(([^)\s]+)\))"_s);
    static const EcmaRegex footnote(
        uR"(<small><span[^>]*data-block-type="page_footnote"[^>]*>(.*?)</span></small>)"_s);
    static const EcmaRegex superscript(uR"(<sup>(.*?)</sup>)"_s);

    const QDir images(imagesFolder);
    images.mkpath(u"."_s);
    PictureNamer namer;

    QString result = embedded.replaceAll(text, [&](const QRegularExpressionMatch &match) {
        const std::optional<QByteArray> bytes = _decodeBase64(match.captured(3));
        if (!bytes)
            return QString();
        // The name is taken after decoding, so an undecodable picture does not raise the count.
        const QString name = namer.next(_embeddedExtension(match.captured(2)));
        if (!_writeFile(images.filePath(name), *bytes)) {
            qCWarning(lcExport) << "could not store an embedded picture as" << images.filePath(name);
            return QString();
        }
        return _pictureLink(match.captured(1), name);
    });

    const QDir base(baseFolder);
    result = picture.replaceAll(result, [&](const QRegularExpressionMatch &match) {
        const QString source = match.captured(2);
        if (_isRemote(source) || QFileInfo::exists(images.filePath(source)))
            return match.captured(0);
        const std::optional<QString> file = _localPicture(source, base);
        if (!file)
            return match.captured(0);
        const QString name = namer.next(_fileExtension(source));
        // A failed copy ends the whole import, while a failed write of an embedded picture drops
        // just that picture.
        if (!QFile::copy(*file, images.filePath(name)))
            throw PdfImportException(trPair(u"无法保存插图："_s, u"Could not save a figure: "_s) + source);
        return _pictureLink(match.captured(1), name);
    });

    result = footnote.replaceAll(result, [](const QRegularExpressionMatch &match) {
        QString note = match.captured(1);
        note.remove(u"<sup>"_s).remove(u"</sup>"_s);
        return u"> "_s + note;
    });
    result = superscript.replaceAll(result, [](const QRegularExpressionMatch &match) { return match.captured(1); });
    return MineruMarkdown{namer.count(), trimText(result)};
}
