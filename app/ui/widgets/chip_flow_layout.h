#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps to a new line where the width
// ends, like words in a paragraph. Heights follow the width, so a dialog
// of fixed width grows by the lines it needs.
class ChipFlowLayout final : public QLayout {
public:
    explicit ChipFlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~ChipFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    // Places (when place is set) and returns the height used within rect.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};
