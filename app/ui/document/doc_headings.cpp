#include "app/ui/document/doc_headings.h"

bool DocHeadings::refresh(const QString &text)
{
    if (m_parsed && text == m_text)
        return false;
    m_parsed = true;
    m_text = text;
    m_headings = markdownHeadings(text);
    m_offsets.clear();
    m_offsets.reserve(m_headings.size());
    for (const MdHeading &heading : std::as_const(m_headings))
        m_offsets.append(heading.offset);
    if (m_active.value() >= m_headings.size())
        m_active.setValue(m_headings.isEmpty() ? 0 : int(m_headings.size()) - 1);
    return true;
}
