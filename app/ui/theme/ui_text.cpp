/*
 * Prepares fonts, ink colours and button texts for widgets. styleText() starts from the widget's
 * current font and palette, so the family and the other colour roles stay as they were.
 */
#include "app/ui/theme/ui_text.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

QFont fontWithPixelSize(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void styleText(QWidget *widget, const QColor &ink, int pixelSize, QFont::Weight weight)
{
    widget->setFont(fontWithPixelSize(widget->font(), pixelSize, weight));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ink);
    widget->setPalette(palette);
}

QString withoutMnemonic(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
