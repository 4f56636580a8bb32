#pragma once

#include "app/ui/theme/brightness.h"

#include <QObject>

// The desktop's light or dark preference. The default source asks the
// desktop portal (and follows its change signal); without a portal or without
// a preference it falls back to the lightness of the platform's own palette,
// captured when the source is first used — which must happen before the
// application installs its own palette. Tests install their own source.
class PlatformAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The installed test source, else the portal-backed one (created on first
    // use and kept for the life of the process).
    static PlatformAppearance &instance();
    // Installs a source that instance() returns instead; null restores the
    // default. The caller keeps ownership.
    static void setInstanceForTesting(PlatformAppearance *source);
    // A new portal-backed source: reads the platform palette and asks the
    // portal now, and waits for the portal's answer (at most 300 ms) only
    // when brightness() is first called. It follows the portal's changes
    // from followDelayMs on, once start-up is over (subscribing waits for the
    // bus). instance() keeps one of these.
    static constexpr int kFollowDelayMs = 1000;
    static PlatformAppearance *createDefault(QObject *parent = nullptr, int followDelayMs = kFollowDelayMs);

    virtual Brightness brightness() const = 0;

Q_SIGNALS:
    // The value of brightness() may have changed.
    void brightnessChanged();
};
