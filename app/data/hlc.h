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
class Hlc {
public:
    Hlc(qint64 millis, qint64 counter, QString device);

    qint64 millis() const { return m_millis; }
    qint64 counter() const { return m_counter; }
    const QString &device() const { return m_device; }

    // (0, 0, device)
    static Hlc zero(const QString &device);

    // The value of a text form. Nothing for an empty text, a text that does
    // not split on "-" into exactly three parts, or when the first or second
    // part is not an integer (so a device id holding "-" never parses).
    static std::optional<Hlc> parse(const QString &text);

    QString encode() const;
    QString toString() const { return encode(); }

    // Negative, 0 or positive.
    int compareTo(const Hlc &other) const;

    // The next local value at wall time now (ms): (now, 0) when now is past
    // millis, else the counter plus one.
    Hlc tick(qint64 now) const;

    // The receive rule: millis becomes the largest of ours, the remote's and
    // now; the counter continues whichever side(s) hold that millis (both:
    // the larger counter plus one), else restarts at 0. The device stays ours.
    Hlc merge(const Hlc &remote, qint64 now) const;

    friend bool operator==(const Hlc &, const Hlc &) = default;
    friend bool operator<(const Hlc &a, const Hlc &b) { return a.compareTo(b) < 0; }

private:
    qint64 m_millis;
    qint64 m_counter;
    QString m_device;
};

size_t qHash(const Hlc &value, size_t seed = 0);
