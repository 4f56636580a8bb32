/*
 * Copies a window area from the X server in one request and converts it to opaque RGB pixels. Rows
 * are copied as whole words when the server's layout matches QRgb; other layouts go pixel by pixel
 * through the colour masks.
 */
#include "bench/home/x11_grab.h"

// Xlib comes last so its macros cannot reach the Qt headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// Scales one colour field to 0..255. With mask 0xf800 and pixel 0x8000 the shift is 11, the field
// 16 and its maximum 31, giving 16 * 255 / 31 = 131.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1UL))
        ++shift;
    const unsigned long max = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

X11Grabber::X11Grabber(const QString &displayName)
{
    m_display = XOpenDisplay(displayName.toLocal8Bit().constData());
    // Xlib's default handler ends the process on a protocol error, such as a window that closed
    // before a grab. The handler is process-wide, so it covers other displays too.
    if (m_display)
        XSetErrorHandler(ignoreError);
}

X11Grabber::~X11Grabber()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

std::optional<QImage> X11Grabber::grab(unsigned long window, const QRect &area) const
{
    if (!m_display || area.isEmpty())
        return std::nullopt;
    XImage *image = XGetImage(display(m_display), Window(window), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    QImage out(area.size(), QImage::Format_RGB32);
    const bool plain32 = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                         image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height() && plain32; ++y) {
        // The server's pixels are already 0x00RRGGBB words.
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Rows can be padded, so each starts at a multiple of bytes_per_line, not of the width.
        const auto *source = reinterpret_cast<const quint32 *>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000u | source[x];
    }
    for (int y = 0; y < area.height() && !plain32; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                           channel(pixel, image->blue_mask));
        }
    }
    // Frees the pixel data along with the structure; out holds its own copy.
    XDestroyImage(image);
    return out;
}
