/*
 * Rebuilds the body of a page column: start drops the old body and creates a detached one, the
 * caller fills its layout, and finish adds and shows it.
 */
#include "app/ui/widgets/panel_body.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

void _retire(QWidget *widget)
{
    // Deletion waits for the event loop, so hiding removes it from view now.
    widget->hide();
    widget->deleteLater();
}

} // namespace

void dropPanelBody(QLayout *pageColumn, QWidget *&body)
{
    if (!body)
        return;
    pageColumn->removeWidget(body);
    _retire(body);
    body = nullptr;
}

QVBoxLayout *startPanelBody(QVBoxLayout *pageColumn, QWidget *&body, int spacing)
{
    dropPanelBody(pageColumn, body);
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

void clearPanelBody(QLayout *column)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            _retire(widget);
        else if (QLayout *inner = item->layout())
            clearPanelBody(inner);
        // The caller owns what takeAt returns; a nested layout is its own item, so this frees it
        // once emptied.
        delete item;
    }
}
