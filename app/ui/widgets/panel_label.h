#pragma once

#include <QColor>
#include <QString>

class QLabel;

// A plain-text label of the settings pages and their dialogs: ink at px
// logical pixels, semibold when bold, with objectName for tests and styles.
QLabel *panelLabel(const QString &text, const QColor &ink, double px, const QString &objectName, bool bold = false);
