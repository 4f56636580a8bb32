#pragma once

#include "app/data/markdown/inline_markdown.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <optional>
#include <utility>

// The base style of a block's text.
struct TextLook {
    QColor color{};
    double size = 15;
    int weight = 400;          // CSS-style weight: 400, 600, 700
    double lineHeight = 1.6;   // factor of size
};

// A font of the interface's family at size pixels and weight (400, 600, 700).
QFont lookFont(double size, int weight);
// The shared monospace face: the system's fixed font at size pixels.
QFont monoFont(double size);
// The line height of monospace text everywhere (source editors, diffs).
inline constexpr double monoLineHeight = 1.72;

// The inline runs of a block laid out as one displayed text: every run's
// text in order, with a formula taking exactly one position (a placeholder
// the view draws the formula over).
struct InlineSpans {
    struct Link {
        int start = 0;
        int end = 0;
        std::optional<QUrl> url{}; // absent: shown as a link, does nothing
    };
    struct Formula {
        int position = 0;
        QString tex{};
    };

    QString text{};
    QList<QTextLayout::FormatRange> formats{};
    QList<std::pair<int, int>> strikes{};
    QList<Link> links{};
    QList<Formula> formulas{};

    // The placeholder a formula stands on.
    static constexpr QChar formulaPlaceholder = QChar(0x00A0);

    static InlineSpans fromRuns(const QList<InlineRun> &runs, const TextLook &look);
    // The displayed ranges of the struck runs (formulas count one position).
    static QList<std::pair<int, int>> strikeRanges(const QList<InlineRun> &runs);

    // The web address of the link at position, if any.
    std::optional<QUrl> urlAt(int position) const;
    bool isLinkAt(int position) const;
};

// Strike lines are fs × 0.075 wide, between 1 and 1.5.
double strikeWidth(double fontSize);
