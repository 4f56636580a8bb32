// An answer to one of our requests, as a peer (or anyone at its address)
// sends it, then unpacked when it says it is packed.
#include "app/sync/transport/gzip.h"
#include "app/sync/transport/http_answer_parser.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Read {
    bool valid = true;
    bool complete = false;
    int status = 0;
    QByteArray body;
};

// The answer fed in pieces of step bytes, then its end.
Read readInPieces(const QByteArray &bytes, qsizetype step)
{
    HttpAnswerParser parser;
    Read read;
    for (qsizetype at = 0; at < bytes.size() && read.valid; at += step) {
        read.valid = parser.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
        read.body += parser.takeBody();
    }
    if (read.valid && !parser.isComplete())
        read.valid = parser.feedEnd() || parser.error().isEmpty();
    read.body += parser.takeBody();
    read.complete = parser.isComplete();
    read.status = parser.status();
    FUZZ_CHECK(!parser.keepsAlive() || read.complete);
    if (read.complete && parser.contentEncoding() == "gzip") {
        // What a packed body unpacks to comes out a bounded part at a time.
        GunzipStream unpacked;
        unpacked.feed(read.body);
        for (int parts = 0; parts < 64; ++parts) {
            const std::optional<QByteArray> part = unpacked.next(4096);
            if (!part || part->isEmpty())
                break;
            FUZZ_CHECK(part->size() <= 4096);
        }
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const Read whole = readInPieces(bytes, qMax<qsizetype>(1, bytes.size()));
    // However the connection cuts the answer, it reads the same.
    const Read pieces = readInPieces(bytes, size > 0 ? 1 + data[0] % 7 : 1);
    FUZZ_CHECK(whole.valid == pieces.valid);
    if (whole.valid) {
        FUZZ_CHECK(whole.complete == pieces.complete);
        FUZZ_CHECK(whole.status == pieces.status);
        FUZZ_CHECK(whole.body == pieces.body);
        FUZZ_CHECK(whole.body.size() <= bytes.size());
    }
    return 0;
}
