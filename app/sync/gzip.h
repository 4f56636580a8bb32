#pragma once

#include <QByteArray>

// The gzip form of bytes (zlib, default level).
QByteArray gzipCompress(const QByteArray &bytes);
