#pragma once

#include <QByteArray>

// The gzip form of bytes (zlib, fastest level).
QByteArray gzipCompress(const QByteArray &bytes);
