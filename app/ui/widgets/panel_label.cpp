/*
 * Builds a label whose colour, size and weight come from its own style sheet; the caller must give
 * it a parent.
 */
#include "app/ui/widgets/panel_label.h"

#include <QLabel>

QLabel *panelLabel(const QString &text, const QColor &ink, double px, const QString &objectName, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    // Text that looks like markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;%3")
                             .arg(ink.name())
                             .arg(px)
                             .arg(bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}
