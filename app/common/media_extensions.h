#pragma once

#include <QString>

// What a media file may be, by its name's extension (any case): a picture,
// a sound or a video. Names from peers, papers and the web carry one of
// these, so a file such as "evil.js" or "page.html" is never taken in as
// media, however it would be used later.
namespace MediaExtensions {

bool isPicture(const QString &name);
// A picture, a sound or a video.
bool isMedia(const QString &name);

} // namespace MediaExtensions
