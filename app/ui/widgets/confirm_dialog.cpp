/*
 * Asks a yes or no question in a card and hands the answer back through a coroutine. _build()
 * makes the whole dialog from the spec in the colours of the moment, showConfirmDialog() presents
 * it over the parent and suspends until the dialog finishes. Both buttons end in QDialog's
 * accept() or reject(), so the finished signal carries every button answer.
 */
#include "app/ui/widgets/confirm_dialog.h"

#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/modal_answer.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/display_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *_button(const QString &text, const QColor &colour, const QColor &background)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // The background keeps its alpha through HexArgb; the plain name() drops it, and the
    // transparent cancel button would turn solid black.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 7px;"
                                         " padding: 6px 14px; font-size: 13px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(colour.name(), background.name(QColor::HexArgb), Pal::cardAlt().name()));
    return button;
}

QDialog *_build(QWidget *parent, const ConfirmDialogSpec &spec)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ConfirmDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(spec.title);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    // The style is made for the object name, so the name has to be set before this line.
    dialog->setStyleSheet(ModalBarrier::cardStyle(dialog->objectName()));
    dialog->setMinimumWidth(380);
    dialog->setMaximumWidth(460);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);

    // Titles and bodies often name a note, a Space or a device: shown as
    // written, never as markup.
    auto *title = new QLabel(displayText(spec.title, DisplayLines::Many));
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(Pal::textStrong().name()));
    column->addWidget(title);

    auto *body = new QLabel(displayText(spec.body, DisplayLines::Many));
    body->setObjectName(QStringLiteral("confirmBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(Pal::meta().name()));
    column->addWidget(body);
    // The factory runs once per dialog, and adding its widget to the layout makes the dialog its
    // parent.
    if (spec.detail)
        column->addWidget(spec.detail());
    column->addSpacing(8);

    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    auto *cancel = _button(spec.cancelText.isEmpty() ? L10n::cancel() : spec.cancelText, Pal::meta(), Qt::transparent);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    row->addWidget(cancel);
    QColor goldTint = Pal::gold();
    // 0x24 is 36 of 255, about 14 percent, so the gold is a light wash behind the text.
    goldTint.setAlpha(0x24);
    // The flags are tested in a fixed order, here and for the background below: filledAction wins
    // over danger, danger over warning. A spec with both filledAction and danger gets white text
    // on the accent colour.
    const QColor actionColour = spec.filledAction ? QColor(Qt::white)
                                : spec.danger     ? Pal::danger()
                                : spec.warning    ? Pal::goldText()
                                                  : Pal::accentText();
    auto *action = _button(spec.actionText, actionColour,
                           spec.filledAction ? Pal::accent()
                           : spec.danger     ? Pal::dangerBg()
                           : spec.warning    ? goldTint
                                             : Pal::accentTint());
    action->setObjectName(QStringLiteral("confirmAction"));
    row->addWidget(action);
    column->addLayout(row);

    // Enter must not answer yes by itself: no button is the default.
    cancel->setAutoDefault(false);
    // Buttons inside a QDialog are auto-default unless told otherwise, so both have to be switched
    // off.
    action->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace

QCoro::Task<bool> showConfirmDialog(QWidget *parent, ConfirmDialogSpec spec)
{
    // Held weakly, because the parent may delete the dialog while the coroutine is suspended.
    QPointer<QDialog> dialog = _build(parent, spec);
    ModalBarrier::present(dialog, parent);
    // A dialog destroyed with its parent while it asks answers no.
    const std::optional<int> result = co_await awaitAnswer(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // An empty result compares unequal to Accepted, so no answer counts as false.
    co_return result == QDialog::Accepted;
}
