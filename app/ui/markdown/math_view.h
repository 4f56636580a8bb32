#pragma once

#include "app/ui/markdown/math_typesetter.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;

// One TeX formula as shown: the typeset picture once it is ready, else its
// body in monospace in the fallback colour (until typeset, and for good
// when it does not parse). A display formula with a "\tag{…}" shows its
// label 18 to its right. Ask again (refresh) when the typesetter reports.
class MathView {
public:
    static constexpr QRgb defaultFallback = 0xFF6E6E73;

    MathView(const QString &tex, double fontSize, QColor color, bool display, QColor fallbackColor = QColor::fromRgba(defaultFallback));

    // True when the picture's state changed since the last call.
    bool refresh();
    bool isTypeset() const { return m_picture != nullptr; }
    QSizeF size() const;
    void paint(QPainter &painter, const QRectF &rect) const;

private:
    QFont _fallbackFont() const;

    QString m_body;
    std::optional<QString> m_tag;
    double m_fontSize;
    QColor m_color;
    bool m_display;
    QColor m_fallbackColor;
    MathTypesetter::State m_state = MathTypesetter::State::pending;
    std::shared_ptr<const MathTypesetter::Picture> m_picture;
};
