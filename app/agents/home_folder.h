#pragma once

#include <QString>

// Where the coding agents keep their files: the value of HOME, read at each
// call (empty when unset).
QString homeFolder();

// path with the home folder at its start shown as "~" (when HOME is set and
// not empty), else path unchanged.
QString homeRelativeDisplay(const QString &path);
