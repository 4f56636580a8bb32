#pragma once

#include <QWidget>
#include <functional>

// A plain area (a card, a line of text with its icon) that answers a left
// click released inside it with onClick, and shows the hand cursor. Styled
// by its style sheet like a frame.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};
