#pragma once

#include <QByteArray>

// The gzip form of bytes (zlib's deflate, fastest level); empty when zlib
// fails. A
// body of a megabyte or more is cut into parts compressed side by side on
// up to four threads and joined into one stream, as a single-threaded
// compressor of a multi-megabyte sync answer kept the peer waiting.
QByteArray gzipCompress(const QByteArray &bytes);
