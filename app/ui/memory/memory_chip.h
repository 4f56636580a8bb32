#pragma once

#include <QAbstractButton>
#include <QChar>

// A rounded chip of the memory dialogs: an optional icon glyph and a label.
// Checked, it is drawn selected (accent tint, accent border, accent text).
class MemoryChip final : public QAbstractButton {
    Q_OBJECT
public:
    // glyph may be null: a chip of text only.
    MemoryChip(QChar glyph, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar m_glyph;
};
