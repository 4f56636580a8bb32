/*
 * Makes push buttons and writes the look of each kind into the button's own style sheet. The
 * factory sets the behaviour and then calls the styling function, which also works alone on an
 * existing button. Palette colours are copied in as text, so a changed palette shows only after
 * styling again.
 */
#include "app/ui/widgets/panel_button.h"

#include "app/ui/theme/pal.h"

#include <QPushButton>

void stylePanelButton(QPushButton *button, PanelButtonKind kind, const QColor &ink)
{
    // An invalid ink, the default, means the palette's text colour; name() gives #rrggbb, so an
    // alpha in ink is lost.
    const QString text = (ink.isValid() ? ink : Pal::text()).name();
    switch (kind) {
    case PanelButtonKind::Primary:
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 7px;"
                           " padding: 7px 14px; font-size: 13px; font-weight: 600; }"
                           "QPushButton:disabled { background: %2; }")
                .arg(Pal::accent().name(), Pal::dim().name()));
        break;
    case PanelButtonKind::Outline:
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                           " border-radius: 7px; padding: 7px 14px; font-size: 13px; }"
                           "QPushButton:hover { background: %3; } QPushButton:disabled { color: %4; }")
                .arg(text, Pal::border().name(), Pal::cardAlt().name(), Pal::dim().name()));
        break;
    case PanelButtonKind::Text:
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 6px;"
                           " padding: 4px 10px; font-size: 12.5px; }"
                           "QPushButton:hover { background: %2; } QPushButton:disabled { color: %3; }")
                .arg(text, Pal::cardAlt().name(), Pal::dim().name()));
        break;
    }
}

QPushButton *panelButton(PanelButtonKind kind, const QString &text, const QColor &ink)
{
    // Has no parent yet: the caller must place or own it.
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    // Otherwise Enter in a dialog could press this button.
    button->setAutoDefault(false);
    stylePanelButton(button, kind, ink);
    return button;
}
