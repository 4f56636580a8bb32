#pragma once

#include "app/common/clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

// Shows a widget's toolTip() after a delay of its own (the style has one
// delay for the whole application). The text is read when the tip appears,
// so a widget that changes language only sets its toolTip again. Owned by
// the widget.
class SidebarHoverTip : public QObject {
    Q_OBJECT
public:
    static void install(QWidget *widget, int delayMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SidebarHoverTip(QWidget *widget, int delayMs);
    void show();

    QPointer<QWidget> m_widget;
    int m_delayMs;
    std::unique_ptr<OneShotTimer> m_timer;
};
