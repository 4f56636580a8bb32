#pragma once

#include <QByteArray>
#include <QString>

namespace PercentDecoding {

// The text of a percent-encoded path segment as UTF-8. Throws
// WireJson::Invalid for a "%" without two hex digits after it or bytes that
// are not UTF-8.
QString decode(const QByteArray &encoded);

} // namespace PercentDecoding
