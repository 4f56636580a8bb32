/*
 * Completes with no value, whatever parent and current are given.
 */
#include "app/ui/mbti_picker_dialog.h"

QCoro::Task<std::optional<QString>> showMbtiPickerDialog(QWidget *parent, std::optional<QString> current)
{
    Q_UNUSED(parent);
    Q_UNUSED(current);
    co_return std::nullopt;
}
