#pragma once

#include <functional>

class QWidget;

// Calls `then` once, after `widget` or any widget inside it has painted for
// the first time, queued behind that frame so the frame reaches the screen
// first. Start-up work that the first screen does not need waits for it.
// Nothing is called when `widget` goes away first, or while it is never
// shown.
void afterFirstPaint(QWidget *widget, std::function<void()> then);
