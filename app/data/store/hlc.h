#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// A hybrid logical clock value: wall-clock milliseconds, a counter of events
// within the same millisecond and the id of the device that issued it. Peers
// order their changes by it (last writer wins).
//
// Text form: "<millis>-<counter, at least 4 digits>-<device>", e.g.
// "1-0000-seed". Values order by millis, then counter, then device compared
// code unit by code unit.
//
// Millis and counter stay within 0..maxPart: clock texts come from peers and
// from the agents' script, and a value near the 64-bit limit would overflow
// the next tick into a text that no longer parses. 2^53 - 1 is the largest
// integer every JSON reader keeps exactly; as a wall time it lies some
// 285,000 years ahead, so no plausible value is refused.
class Hlc {
public:
    static constexpr qint64 maxPart = (qint64(1) << 53) - 1;

    Hlc(qint64 millis, qint64 counter, QString device);

    qint64 millis() const { return m_millis; }
    qint64 counter() const { return m_counter; }
    const QString &device() const { return m_device; }

    // (0, 0, device)
    static Hlc zero(const QString &device);

    // The value of a text form. Nothing for an empty text, a text that does
    // not split on "-" into exactly three parts, or when the first or second
    // part is not an integer (so a device id holding "-" never parses), or
    // is beyond maxPart.
    static std::optional<Hlc> parse(const QString &text);

    QString encode() const;
    QString toString() const { return encode(); }

    // Negative, 0 or positive.
    int compareTo(const Hlc &other) const;

    // The next local value at wall time now (ms): (now, 0) when now is past
    // millis, else the counter plus one. Inputs are held within 0..maxPart;
    // a counter at maxPart carries into the next millisecond, and the very
    // last value (maxPart, maxPart) stays where it is.
    Hlc tick(qint64 now) const;

    // The receive rule: millis becomes the largest of ours, the remote's and
    // now; the counter continues whichever side(s) hold that millis (both:
    // the larger counter plus one), else restarts at 0. The device stays ours.
    // Bounded like tick.
    Hlc merge(const Hlc &remote, qint64 now) const;

    friend bool operator==(const Hlc &, const Hlc &) = default;
    friend bool operator<(const Hlc &a, const Hlc &b) { return a.compareTo(b) < 0; }

private:
    // Our device's value one step after (millis, counter), both within
    // bounds.
    Hlc next(qint64 millis, qint64 counter) const;

    qint64 m_millis;
    qint64 m_counter;
    QString m_device;
};

size_t qHash(const Hlc &value, size_t seed = 0);
