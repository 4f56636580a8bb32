/*
 * Makes the random ids and secrets, drawn from the system generator, and the ids and hashes
 * derived from a text. The derived ones depend on nothing but their input, so changing a step or a
 * prefix changes every value computed from then on.
 */
#include "app/data/store/ids.h"

#include "app/common/char_classes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = static_cast<char>(random->bounded(256));
    return bytes;
}

// 16 bytes as 8-4-4-4-12 lower-case hex, with the version nibble and the
// RFC 4122 variant bits set.
QString formatUuid(QByteArray bytes, int version)
{
    // With version 4 a byte 0xAB becomes 0x4B; below, 0xFF becomes 0xBF.
    bytes[6] = static_cast<char>((static_cast<uchar>(bytes[6]) & 0x0F) | (version << 4));
    bytes[8] = static_cast<char>((static_cast<uchar>(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

} // namespace

// Each group is padded to four digits, so the id has 16 and holds no "-", which Hlc::parse relies
// on.
QString newDeviceId()
{
    QRandomGenerator *random = QRandomGenerator::system();
    QString id;
    for (int i = 0; i < 4; ++i)
        id += QStringLiteral("%1").arg(random->bounded(65536), 4, 16, QLatin1Char('0'));
    return id;
}

QString newUuidV4()
{
    return formatUuid(randomBytes(16), 4);
}

QString deterministicUuid(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return formatUuid(digest.left(16), 5);
}

// Looser than the 8-4-4-4-12 form: 1 to 64 characters that isAsciiNameChar accepts.
bool isWellFormedUuid(const QString &id)
{
    constexpr qsizetype maxLength = 64;
    if (id.isEmpty() || id.size() > maxLength)
        return false;
    return std::all_of(id.begin(), id.end(), isAsciiNameChar);
}

QString groupIdOf(const QString &secret)
{
    // The prefix keeps the group id apart from the id derived from the bare secret.
    return deterministicUuid(QStringLiteral("group|") + secret);
}

QString newSecret()
{
    return QString::fromLatin1(randomBytes(32).toBase64());
}

QString stableHash(const QString &text)
{
    constexpr quint32 prime = 16777619u;
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        // Takes the low byte of each UTF-16 unit first, then the high one; the unsigned product
        // wraps at 32 bits. An empty text gives "0-811c9dc5".
        hash = (hash ^ (c & 0xFFu)) * prime;
        hash = (hash ^ (c >> 8)) * prime;
    }
    return QStringLiteral("%1-%2").arg(text.size()).arg(hash, 8, 16, QLatin1Char('0'));
}
