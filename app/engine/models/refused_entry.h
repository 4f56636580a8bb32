#pragma once

#include <QString>

// An entry of a pack that was not written, and why (in the interface
// language).
struct RefusedEntry {
    QString name;
    QString reason;

    friend bool operator==(const RefusedEntry &, const RefusedEntry &) = default;
};
