// Clock texts as peers and the agents' script write them, taken into a
// clock. Input: a local clock text, "@@", a remote clock text, "@@", a wall
// time in decimal.
#include "app/data/store/hlc.h"
#include "fuzz/fuzz_input.h"

namespace {

// The value written and read back.
void checkRoundTrip(const Hlc &value)
{
    FUZZ_CHECK(Hlc::parse(value.encode()) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzInput::parts(data, size, 3);
    const std::optional<Hlc> local = Hlc::parse(QString::fromUtf8(parts[0]));
    const std::optional<Hlc> remote = Hlc::parse(QString::fromUtf8(parts[1]));
    const qint64 now = parts[2].trimmed().toLongLong();
    const Hlc clock = local.value_or(Hlc::zero(QStringLiteral("local")));
    checkRoundTrip(clock);

    const Hlc ticked = clock.tick(now);
    checkRoundTrip(ticked);
    // A tick never goes back; it only stands still at the very last value.
    FUZZ_CHECK(ticked.compareTo(clock) > 0 || (clock.millis() == Hlc::maxPart && clock.counter() == Hlc::maxPart));
    if (remote) {
        checkRoundTrip(*remote);
        const Hlc merged = clock.merge(*remote, now);
        checkRoundTrip(merged);
        FUZZ_CHECK(merged.millis() >= remote->millis() && merged.millis() >= clock.millis());
        FUZZ_CHECK(merged.device() == clock.device());
    }
    return 0;
}
