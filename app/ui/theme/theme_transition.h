#pragma once

#include <QPixmap>
#include <QWidget>
#include <memory>

class OneShotTimer;

// The 200 ms change from one theme to the other: a picture of the window in
// the old colours lies over the views, already in the new ones, and fades
// out. Its opacity is a plain function of the time since the change, read
// from Clock, so tests step it with FakeClock. It lets every input through
// and deletes itself once the fade has run.
class ThemeTransition : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDurationMs = 200;
    // About one screen refresh.
    static constexpr qint64 kFrameMs = 16;

    // How far the change has come after elapsedMs: 0 at the change, 1 from
    // kDurationMs on, in a straight line between.
    static qreal progress(qint64 elapsedMs);

    // Covers host (its parent) with before, the host as it looked before the
    // change, and starts the fade.
    ThemeTransition(QWidget *host, QPixmap before);
    ~ThemeTransition() override;

    // The old picture's opacity now: 1 - progress.
    qreal opacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frame();

    QPixmap m_before;
    qint64 m_startMs;
    std::unique_ptr<OneShotTimer> m_timer;
};
