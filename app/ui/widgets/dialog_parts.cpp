/*
 * Makes the labels, field styles and buttons that form dialogs share. The colours are read from
 * Pal and written into style sheets as fixed values, so a piece made before a theme change keeps
 * its old colours until it is styled again.
 */
#include "app/ui/widgets/dialog_parts.h"

#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QLabel>
#include <QPushButton>

QLabel *dialogFieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 500;").arg(Pal::meta().name()));
    return label;
}

QString dialogFieldStyle()
{
    // Declarations without a selector, for the caller to set directly or wrap in a rule of its
    // own.
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 6px 8px; font-size: 13px; selection-background-color: %4;")
        .arg(Pal::inputBg().name(), Pal::text().name(), Pal::border().name(), Pal::accentTint().name());
}

QPushButton *dialogButton(const QString &text, bool filled)
{
    auto *button = new QPushButton(withoutMnemonic(text));
    button->setCursor(Qt::PointingHandCursor);
    // QDialog would otherwise let Return press this button from another field.
    button->setAutoDefault(false);
    if (filled) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                           " padding: 6px 16px; font-size: 13px; font-weight: 600; }"
                           "QPushButton:disabled { color: %2; background: %3; }")
                .arg(Pal::accent().name(), Pal::dim().name(), Pal::cardAlt().name()));
    } else {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                             " border-radius: 7px; padding: 6px 14px; font-size: 13px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(Pal::meta().name(), Pal::cardAlt().name()));
    }
    return button;
}
