/*
 * Replaces a settings page's body in two steps: startPanelBody retires the old one and returns an
 * empty column to fill, and finishPanelBody must follow, since until then the new body has no
 * parent.
 */
#include "app/ui/sync/panel_body.h"

#include <QVBoxLayout>
#include <QWidget>

QVBoxLayout *startPanelBody(QVBoxLayout *pageColumn, QWidget *&body, int spacing)
{
    if (body) {
        pageColumn->removeWidget(body);
        body->hide();
        body->deleteLater();
    }
    body = new QWidget();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

void finishPanelBody(QVBoxLayout *pageColumn, QWidget *body)
{
    if (auto *column = qobject_cast<QVBoxLayout *>(body->layout()))
        column->addStretch(1);
    pageColumn->addWidget(body);
    body->show();
}
