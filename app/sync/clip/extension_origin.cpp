/*
 * Checks an origin's exact length, its prefix and then each id character, with one template behind
 * the byte and UTF-16 overloads.
 */
#include "app/sync/clip/extension_origin.h"

namespace {

constexpr QLatin1StringView scheme("chrome-extension://");
constexpr qsizetype idLength = 32;

template <typename Text>
bool hasExtensionForm(Text origin)
{
    // The length must be 19 + 32 = 51, which leaves exactly the id for the loop.
    if (origin.size() != scheme.size() + idLength || !origin.startsWith(scheme))
        return false;
    for (qsizetype i = scheme.size(); i < origin.size(); ++i) {
        const auto c = origin[i].unicode();
        if (c < u'a' || c > u'p')
            return false;
    }
    return true;
}

} // namespace

bool isExtensionOrigin(QByteArrayView origin)
{
    return hasExtensionForm(QLatin1StringView(origin.data(), origin.size()));
}

bool isExtensionOrigin(QStringView origin)
{
    return hasExtensionForm(origin);
}
