/*
 * Makes and checks request tokens. authToken and derivePairSecret share one HMAC helper, which
 * decodes the Base64 secret into the key and returns Base64, so a derived pair secret can itself
 * be the secret of authToken. verifyAuth parses the slot, checks its window, then computes the
 * token anew and compares.
 */
#include "app/sync/transport/request_signing.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <optional>

using namespace Qt::StringLiterals;

namespace RequestSigning {

namespace {

constexpr qint64 slotMs = 60000;

QByteArray _keyOf(const QString &secret)
{
    // Characters outside Latin-1 turn into "?", which is not Base64, so they fail here as well.
    const auto decoded = QByteArray::fromBase64Encoding(secret.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty string decodes without error to an empty key, so it needs its own check.
    if (!decoded || secret.isEmpty())
        throw AppError(u"stored secret is not valid Base64"_s);
    return *decoded;
}

QString _hmacBase64(const QString &secret, const QString &text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), _keyOf(secret), QCryptographicHash::Sha256).toBase64());
}

// A decimal integer, optionally negative, and nothing else.
std::optional<qint64> _parseSlot(const QString &text)
{
    // The longest qint64 is 19 digits and a sign.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit also accepts digits of other scripts, hence the ASCII bound; a minus counts only
        // in front of something.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == u'-' && text.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Well-formed numbers beyond the range of qint64 end here as no value.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

qint64 timeSlot()
{
    // Integer division: 119999 ms is slot 1 and 120000 ms is slot 2.
    return Clock::instance().nowMs() / slotMs;
}

QString authToken(const QString &secret, const QString &method, const QString &path, qint64 slot)
{
    // Upper-casing gives "get" and "GET" the same token; the path is taken exactly as passed, so
    // both sides must use the same encoding.
    return _hmacBase64(secret, method.toUpper() + u'|' + path + u'|' + QString::number(slot));
}

bool verifyAuth(const QString &method, const QString &path, const QString &secret, const QString &slotText,
                const QString &token, std::optional<qint64> nowSlot)
{
    const std::optional<qint64> slot = _parseSlot(slotText);
    if (!slot)
        return false;
    const qint64 now = nowSlot.value_or(timeSlot());
    // Slot 100 passes while the receiver is at 99, 100 or 101. The sender's value is only
    // compared, because subtracting from an extreme one could overflow.
    if (*slot != now && *slot != now - 1 && *slot != now + 1)
        return false;
    return constantTimeEquals(authToken(secret, method, path, *slot).toUtf8(), token.toUtf8());
}

QString derivePairSecret(const QString &groupSecret, const QString &idA, const QString &idB)
{
    // Ordering the ids lets both members build the same text without agreeing on roles.
    const bool aFirst = idA <= idB;
    // A request's text starts with an upper-case method, so it never equals one with this
    // lower-case prefix, and an HMAC made for one use does not fit the other.
    return _hmacBase64(groupSecret, u"pair|"_s + (aFirst ? idA : idB) + u'|' + (aFirst ? idB : idA));
}

QString newVerifyCode()
{
    // bounded(9000) yields 0 to 8999, so the code has four digits and no leading zero.
    return QString::number(1000 + QRandomGenerator::system()->bounded(9000));
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length without an early exit, so the time does not
    // tell where the first mismatch is.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace RequestSigning
