#pragma once

#include <QProxyStyle>

// The application's widget style: the platform's (or Qt's default) style with
// the few surfaces it draws in fixed system colours drawn from Pal instead.
// Tool tips get the popup surface, the palette's border and room around
// their text; the base style frames them in the text colour otherwise.
class InterfaceStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps the style in force; the application takes ownership.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    explicit InterfaceStyle(const QString &baseStyle);
};
