#pragma once

#include <QColor>
#include <QWidget>

// A small outline of a laptop or of a phone, for a row that names a device.
// It takes no mouse input.
class DeviceGlyph : public QWidget {
    Q_OBJECT
public:
    DeviceGlyph(bool laptop, int size, const QColor &color, QWidget *parent = nullptr);

    bool isLaptop() const { return m_laptop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_laptop;
    QColor m_color;
};
