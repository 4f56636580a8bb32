#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Signed requests between trusted devices. A token is the HMAC-SHA256 of
// "METHOD|path|slot" keyed with the Base64-decoded pair secret; the slot is
// the Unix time in whole minutes. Only the method, the percent-encoded path
// (no query) and the slot are covered: the body and the other headers are
// not, so a token seen on the network can be replayed for the same method
// and path within its three-minute window.
namespace RequestSigning {

// The current minute slot of Clock::instance().
qint64 timeSlot();

// The Base64 token of one request. Throws AppError when the secret is not
// valid Base64.
QString authToken(const QString &secret, const QString &method, const QString &path, qint64 slot);

// Whether token signs method and path with secret in a slot within one
// minute of the receiver's own (nowSlot when given, else timeSlot()). The
// token is compared in constant time. Throws like authToken.
bool verifyAuth(const QString &method, const QString &path, const QString &secret, const QString &slotText,
                const QString &token, std::optional<qint64> nowSlot = std::nullopt);

// The pair secret two members of a group derive from its secret; the same
// whichever id comes first.
QString derivePairSecret(const QString &groupSecret, const QString &idA, const QString &idB);

// A four-digit code from 1000 to 9999, drawn from the secure random source.
QString newVerifyCode();

// Equal bytes, in time that depends only on the lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace RequestSigning
