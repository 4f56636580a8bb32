#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QFrame>
#include <functional>
#include <memory>

class OneShotTimer;
class QLabel;
class QPushButton;

// The home screen's snack bar, in the theme's snack-bar colours (background
// cardAlt, text in text, action in accentText). The toast floats 320 px wide
// near the bottom centre of its host with text at 12.5 pt, shown 2 s (30 s
// when sticky); a plain bar spans the host's bottom edge with text at 13 pt.
// Showing a message hides the one on screen at once and replaces it. Timed
// by Clock, so tests move time with FakeClock.
class HomeToast : public QFrame, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr qint64 kShortMs = 2000;
    static constexpr qint64 kStickyMs = 30000;
    static constexpr qreal kToastTextPx = 12.5;
    static constexpr qreal kPlainTextPx = 13;

    // Floats over host (its parent) and follows its size.
    explicit HomeToast(QWidget *host);
    ~HomeToast() override;

    void showMessage(const QString &message, bool sticky = false);
    // The floating toast for another duration.
    void showMessageFor(const QString &message, qint64 durationMs);
    // A plain bar across the host's bottom edge for durationMs (the sync
    // row's notes).
    void showPlain(const QString &message, qint64 durationMs);
    // A bar of width carrying one action button after the text; a click on
    // it hides the bar and calls onAction.
    void showWithAction(const QString &message, const QString &actionText, std::function<void()> onAction,
                        qint64 durationMs, int width);
    void dismiss();

    // The message on screen, or empty when none is shown.
    QString message() const;
    // The action button of showWithAction (hidden otherwise).
    QPushButton *actionButton() const { return m_action; }
    // The shown bar spans its host (showPlain) rather than floating.
    bool isPlain() const { return m_plain; }
    QLabel *textLabel() const { return m_label; }

    void rebuild() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present(const QString &message, qint64 durationMs, bool plain);
    void place();

    QLabel *m_label;
    QPushButton *m_action;
    std::function<void()> m_onAction;
    int m_width = kWidth;
    bool m_plain = false;
    std::unique_ptr<OneShotTimer> m_timer;
};
