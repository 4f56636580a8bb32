#pragma once

#include "app/ui/brightness.h"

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
    // A new portal-backed source, reading the portal and the platform palette
    // now; instance() keeps one of these.
    static PlatformAppearance *createDefault(QObject *parent = nullptr);

    virtual Brightness brightness() const = 0;

Q_SIGNALS:
    // The value of brightness() may have changed.
    void brightnessChanged();
};
