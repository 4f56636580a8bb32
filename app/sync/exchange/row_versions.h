#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Which of two copies of a synchronised row is newer, decided the same way
// on every device: by clock text first, then by a content fingerprint.
namespace RowVersions {

// Fingerprints of the five row kinds: stableHash over selected fields joined
// by U+0001. Identity, clock and bookkeeping columns never take part.
QString rowFingerprint(const QVariantMap &note);
QString projectFingerprint(const QVariantMap &space);
QString memorySceneFingerprint(const QVariantMap &scene);
QString memoryItemFingerprint(const QVariantMap &card);
QString annotationFingerprint(const QVariantMap &annotation);

// Negative when (a, ah) is older than (b, bh), 0 when equal, positive when
// newer. An unparsable clock text is older than anything (a first); on
// equal clocks the greater fingerprint wins, and a missing one makes them
// equal.
int compareVersions(const QString &a, const std::optional<QString> &ah, const QString &b,
                    const std::optional<QString> &bh);
// Annotations: by change time, then fingerprint; a missing bh makes equal
// times equal.
int compareAnnotationVersions(qint64 a, const QString &ah, qint64 b, const std::optional<QString> &bh);

// The media files a note refers to, in order without repeats: its audio,
// the audio and image names of its memo blocks, and the local images of
// its Markdown (the part after the last "/"; web images excluded).
QStringList mediaNamesOf(const QVariantMap &note);

// A number read as an integer, a fraction dropped; none for anything else.
std::optional<qint64> truncatedNumber(const QVariant &value);

// Whether name may name a media file: not empty, not ".", no "/", no "..",
// no NUL or other control character, and the extension of a picture, a
// sound or a video (MediaExtensions).
bool isMediaName(const QString &name);

} // namespace RowVersions
