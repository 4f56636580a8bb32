#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

// What a confirmation dialog says.
struct ConfirmDialogSpec {
    QString title;
    QString body;              // "\n" breaks the line
    QString actionText;        // the one button that answers yes
    QString cancelText{};      // empty: L10n::cancel()
    bool danger = false;       // the action text in the danger colour
    bool warning = false;      // the action text in the warning gold (nothing is lost for good)
    bool filledAction = false; // the action as a filled accent button
    // Made when the dialog is built and shown between the text and the
    // buttons (a code to compare, say); none when empty.
    std::function<QWidget *()> detail{};
};

// A modal question over parent. Only the action button (object name
// "confirmAction") answers true; the cancel button ("confirmCancel"), Esc and
// closing the window answer false. The dialog is gone when the task ends.
QCoro::Task<bool> showConfirmDialog(QWidget *parent, ConfirmDialogSpec spec);
