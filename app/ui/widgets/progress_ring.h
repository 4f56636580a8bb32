#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small spinning ring in the accent colour, centred in the widget; it
// turns only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    // diameter in logical pixels.
    explicit ProgressRing(int diameter = 18, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    QVariantAnimation m_spin;
};
