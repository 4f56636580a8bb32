#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small progress ring (18 px, accent colour) turning in the middle of its
// place while shown.
class BusyRing final : public QWidget {
    Q_OBJECT
public:
    explicit BusyRing(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_spin;
};
