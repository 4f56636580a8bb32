/*
 * Checks request tokens and pair secrets against fixed values, then varies one input at a time
 * around a valid token to find where verification stops accepting it. Both HMAC tests share one
 * secret and one media token; the last test samples freshly made verify codes.
 */
#include "app/common/app_error.h"
#include "app/sync/transport/request_signing.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace RequestSigning;

namespace {

// 32 bytes 0..31, and tokens computed with Python's hmac module.
const QString secret = u"AAUIAtANDqtOTPzRFC1OWrPPAwXKESOQNOeeKrhjHt1="_s;
const QString mediaToken = u"/Q+wH1gxgPJalsq1QgqGqECPa+T7H1X4d/wuQRLjT7w="_s;

} // namespace

TEST(RequestSigningTest, TokensAndDerivedSecretsMatchAnIndependentHmac)
{
    // The lower-case method yields the token that the cases below verify with "POST", so letter
    // case must not affect the signature.
    EXPECT_EQ(authToken(secret, u"post"_s, u"/media/a%20b"_s, 29000000), mediaToken);
    const QString derived = u"JSXdgGy5dIf4xEWASWbP+xrb5UmooESoHp8WUgWeJ9E="_s;
    EXPECT_EQ(derivePairSecret(secret, u"0000000000000001"_s, u"00000000000000ff"_s), derived);
    // Swapping the two ids must not change the result, so that both devices of a pair derive the
    // same secret.
    EXPECT_EQ(derivePairSecret(secret, u"00000000000000ff"_s, u"0000000000000001"_s), derived);
    EXPECT_THROW(authToken(u"not base64!"_s, u"GET"_s, u"/"_s, 1), AppError);
}

TEST(RequestSigningTest, VerificationAcceptsOneSlotEitherWayAndNothingElse)
{
    struct Case {
        const char *name;
        QString method;
        QString path;
        QString slot;
        QString token;
        qint64 receiverSlot;
        bool valid;
    };
    // The path is signed in its percent-encoded form, which is why the decoded "/media/a b" fails.
    const QString path = u"/media/a%20b"_s;
    // Slots 28999999 and 29000001 are one away from the token's slot and pass, 29000002 is two
    // away and fails. left(43) drops just the closing "=" of the 44 characters.
    const Case cases[] = {
        {"same slot", u"POST"_s, path, u"29000000"_s, mediaToken, 29000000, true},
        {"receiver a slot behind", u"POST"_s, path, u"29000000"_s, mediaToken, 28999999, true},
        {"receiver a slot ahead", u"POST"_s, path, u"29000000"_s, mediaToken, 29000001, true},
        {"receiver two slots ahead", u"POST"_s, path, u"29000000"_s, mediaToken, 29000002, false},
        {"other path", u"POST"_s, u"/media/a b"_s, u"29000000"_s, mediaToken, 29000000, false},
        {"other method", u"GET"_s, path, u"29000000"_s, mediaToken, 29000000, false},
        {"slot not a number", u"POST"_s, path, u"29000000x"_s, mediaToken, 29000000, false},
        {"slot with a sign", u"POST"_s, path, u"+29000000"_s, mediaToken, 29000000, false},
        {"token cut short", u"POST"_s, path, u"29000000"_s, mediaToken.left(43), 29000000, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verifyAuth(c.method, c.path, secret, c.slot, c.token, c.receiverSlot), c.valid) << c.name;
}

TEST(RequestSigningTest, VerifyCodesAreFourDigits)
{
    for (int i = 0; i < 200; ++i) {
        // toInt gives 0 for text that is no number and 999 for "0999", so the lower bound rejects
        // both.
        const int code = newVerifyCode().toInt();
        EXPECT_GE(code, 1000);
        EXPECT_LE(code, 9999);
    }
}
