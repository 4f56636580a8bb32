#pragma once

#include "app/ui/rebuildable.h"

#include <QFrame>
#include <functional>
#include <memory>

class OneShotTimer;
class QLabel;
class QPushButton;

// The home screen's floating snack bar: 320 px wide near the bottom centre of
// its host, text at 12.5 pt, shown 2 s (30 s when sticky). Showing a message
// hides the one on screen at once and replaces it. Timed by Clock, so tests
// move time with FakeClock.
class HomeToast : public QFrame, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr qint64 kShortMs = 2000;
    static constexpr qint64 kStickyMs = 30000;

    // Floats over host (its parent) and follows its size.
    explicit HomeToast(QWidget *host);
    ~HomeToast() override;

    void showMessage(const QString &message, bool sticky = false);
    // The same bar for another duration (the sync row's notes).
    void showMessageFor(const QString &message, qint64 durationMs);
    // A bar of width carrying one action button after the text; a click on
    // it hides the bar and calls onAction.
    void showWithAction(const QString &message, const QString &actionText, std::function<void()> onAction,
                        qint64 durationMs, int width);
    void dismiss();

    // The message on screen, or empty when none is shown.
    QString message() const;
    // The action button of showWithAction (hidden otherwise).
    QPushButton *actionButton() const { return m_action; }

    void rebuild() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *m_label;
    QPushButton *m_action;
    std::function<void()> m_onAction;
    int m_width = kWidth;
    std::unique_ptr<OneShotTimer> m_timer;
};
