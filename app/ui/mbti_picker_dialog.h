#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The picker of the sixteen personas over parent's window. current is the
// code as stored (may be empty or unknown). Gives the chosen code, the empty
// text to clear it, or none when cancelled.
QCoro::Task<std::optional<QString>> showMbtiPickerDialog(QWidget *parent, std::optional<QString> current);
