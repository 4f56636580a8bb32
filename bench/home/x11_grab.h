#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

// Reads whole areas of a window on an X server into images (the probe of
// tests/runner reads one pixel per request, too slow for an area). Xlib stays
// inside the source file.
class X11Grabber {
public:
    explicit X11Grabber(const QString &displayName);
    ~X11Grabber();
    X11Grabber(const X11Grabber &) = delete;
    X11Grabber &operator=(const X11Grabber &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The area of window (window coordinates) as an RGB image; empty when the
    // window is gone, not viewable, or the area lies outside it.
    std::optional<QImage> grab(unsigned long window, const QRect &area) const;

private:
    void *m_display = nullptr; // Xlib's Display *
};
