#pragma once

#include <QByteArrayView>
#include <QStringView>

// The browser extension's origin as Chromium browsers (Chrome, Edge, Arc,
// Brave) send it: "chrome-extension://" and an extension id of 32 letters
// "a" to "p", nothing before or after. Only such an origin may ask for the
// clip token or get cross-origin answers; anything else (another scheme, an
// id of another length or alphabet, a path, spaces, line breaks, bidi
// controls that could make one extension read as another) is not one.
bool isExtensionOrigin(QByteArrayView origin);
bool isExtensionOrigin(QStringView origin);
