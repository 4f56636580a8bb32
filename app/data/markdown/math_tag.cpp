/*
 * Separates a formula's label from its TeX with one pattern that serves both the search and the
 * removal.
 */
#include "app/data/markdown/math_tag.h"

#include "app/common/trim_text.h"

#include <QRegularExpression>

MathTag stripMathTag(const QString &tex)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\\tag\{([^}]*)\})"));
    const QRegularExpressionMatch first = pattern.match(tex);
    if (!first.hasMatch())
        return {std::nullopt, trimText(tex)};
    MathTag result;
    const QString tag = trimText(first.captured(1));
    if (!tag.isEmpty())
        result.tag = tag;
    QString body = tex;
    // Removes every match, though only the first one gave the label.
    body.remove(pattern);
    result.body = trimText(body);
    return result;
}
