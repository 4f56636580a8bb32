/*
 * Fills the widget with the page colour, looked up at paint time, so rebuild() only schedules a
 * repaint.
 */
#include "app/ui/desktop/desktop_home.h"

#include "app/ui/pal.h"

#include <QPainter>

DesktopHome::DesktopHome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DesktopHome"));
}

void DesktopHome::rebuild()
{
    update();
}

void DesktopHome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Pal::page());
}
