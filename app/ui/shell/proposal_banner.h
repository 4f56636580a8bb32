#pragma once

#include <QFont>
#include <QRectF>
#include <QWidget>
#include <functional>

// The tinted strip over the note list announcing agent proposals: a sparkle,
// the count and "Review" at the right end; a click anywhere opens them.
class ProposalBanner final : public QWidget {
    Q_OBJECT
public:
    explicit ProposalBanner(std::function<void()> onTap, QWidget *parent = nullptr);

    void setCount(int count);
    QString text() const;
    // The word at the right end, its semi-bold font and the box it is drawn
    // in: measured in the font it is drawn in, so it is never cut.
    static QString reviewText();
    QFont reviewFont() const;
    QRectF reviewRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF _tile() const;
    QFont _textFont() const;

    std::function<void()> m_onTap;
    int m_count = 0;
};
