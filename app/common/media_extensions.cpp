/*
 * Classifies a file name by looking up its lower-cased last extension in fixed sets; the file
 * itself is not opened.
 */
#include "app/common/media_extensions.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString _extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Takes what follows the last dot: "a.tar.PNG" gives "png". A name with no dot, or ending in
    // one, gives an empty extension, which neither set holds.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

namespace MediaExtensions {

bool isPicture(const QString &name)
{
    static const QSet<QString> pictures = {u"png"_s,  u"jpg"_s,  u"jpeg"_s, u"gif"_s, u"webp"_s, u"bmp"_s, u"avif"_s,
                                           u"heic"_s, u"heif"_s, u"tif"_s,  u"tiff"_s, u"ico"_s,  u"svg"_s};
    return pictures.contains(_extension(name));
}

bool isMedia(const QString &name)
{
    static const QSet<QString> soundsAndVideos = {u"wav"_s, u"mp3"_s, u"m4a"_s, u"aac"_s, u"ogg"_s, u"oga"_s,
                                                  u"opus"_s, u"flac"_s, u"mp4"_s, u"m4v"_s, u"mov"_s, u"webm"_s,
                                                  u"mkv"_s, u"ogv"_s, u"avi"_s};
    return isPicture(name) || soundsAndVideos.contains(_extension(name));
}

} // namespace MediaExtensions
