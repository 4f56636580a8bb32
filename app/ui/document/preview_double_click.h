#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>

// Tells when presses on the document preview make a double click, which
// opens the inline editor there. The preview watches every press itself, on
// top of what its links and images do with it, so a double click counts
// anywhere in the document.
//
// A press counts only when the primary button alone is held; any other
// press is ignored and leaves a pending first press as it was. The second
// press completes a double click when it comes less than windowMs after the
// first and less than slopPx (straight-line distance) away from it; either
// way the pair ends there, so a third press starts a new pair.
class PreviewDoubleClick {
public:
    static constexpr qint64 windowMs = 350;
    static constexpr double slopPx = 6;

    // A press with buttons held at atMs (ms on one clock) at point (global);
    // true when it completes a double click.
    bool press(Qt::MouseButtons buttons, qint64 atMs, QPointF point);
    // Forgets a pending first press.
    void reset();

private:
    std::optional<qint64> m_lastAtMs;
    std::optional<QPointF> m_lastPoint;
};
