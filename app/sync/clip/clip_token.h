#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// The access token of the browser web clipper: a random text the extension
// sends in "x-clip-token". Kept in the platform's credential store on this
// device only and cached for the process; never written to a file or the
// preferences, and never synchronised. When the credential store cannot be
// used the token lives in memory only, until the process ends.
class ClipToken {
public:
    ClipToken() = delete;

    // The current token, made (and stored) when there is none. A token left
    // by an older version in root's "clip_token.txt" is moved into the
    // credential store once and the file removed.
    static QCoro::Task<QString> ensure(QString root);
    // A new token, stored and cached: the old one stops working at once.
    static QCoro::Task<QString> rotate(QString root);
    // "tl_" and 24 random bytes in URL-safe Base64 without padding.
    static QString generate();
    // root/"clip_token.txt".
    static QString legacyFile(const QString &root);
    // Whether a request's header carries token, compared in constant time.
    static bool matches(const QByteArray &header, const QString &token);

    // Tests only: forgets the cached token, as a new process would.
    static void forgetForTesting();
};
