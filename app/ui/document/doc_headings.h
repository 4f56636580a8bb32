#pragma once

#include "app/common/value_notifier.h"
#include "app/data/markdown/markdown_blocks.h"

#include <QList>
#include <QString>

// The headings (levels 1-3) of the text a document editor holds, for its
// outline, and which of them is active. The text is parsed again only when
// it changed since the last refresh.
class DocHeadings {
public:
    // Headings of text; true when text differed from the last one given.
    // An active index that no longer points at a heading moves to the last
    // heading (0 without headings); a smaller one stays where it is, even
    // when it now names another heading.
    bool refresh(const QString &text);

    const QList<MdHeading> &headings() const { return m_headings; }
    // The source offsets of headings(), in order.
    const QList<qsizetype> &offsets() const { return m_offsets; }
    // Index into headings(); the outline panel listens to it.
    ValueNotifier<int> &active() { return m_active; }

private:
    QString m_text;
    bool m_parsed = false;
    QList<MdHeading> m_headings;
    QList<qsizetype> m_offsets;
    ValueNotifier<int> m_active{0};
};
