#pragma once

#include "app/ui/rebuildable.h"

#include <QWidget>

// The home screen of the single window. For now an empty frame on the page
// colour; the sidebar, the note list and the editors fill it in.
class DesktopHome : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit DesktopHome(QWidget *parent = nullptr);

    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
