#pragma once

#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"

#include <QDialog>
#include <QPointer>
#include <type_traits>

// Opens a form dialog as a card over parent's window with focus in its first
// field (when given) and waits for it: the dialog's result() once accepted,
// else none (cancelled, dismissed or gone). The dialog is deleted afterwards.
template <class Dialog>
auto awaitDialogResult(Dialog *opened, QWidget *parent, QWidget *focus,
                       ModalBarrier::OutsidePress outside = ModalBarrier::OutsidePress::Rejects)
    -> QCoro::Task<std::remove_cvref_t<decltype(opened->result())>>
{
    using Answer = std::remove_cvref_t<decltype(opened->result())>;
    QPointer<Dialog> dialog = opened;
    ModalBarrier::present(dialog, parent, outside);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    const std::optional<int> answer = co_await awaitAnswer(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
    if (!dialog)
        co_return Answer{};
    dialog->deleteLater();
    if (answer != QDialog::Accepted)
        co_return Answer{};
    Answer result = dialog->result();
    co_return result;
}
