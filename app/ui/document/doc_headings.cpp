#include "app/ui/document/doc_headings.h"

#include <QThread>
#include <QTimer>
#include <memory>

DocHeadings::DocHeadings() = default;

DocHeadings::~DocHeadings() = default;

bool DocHeadings::refresh(const QString &text)
{
    if (m_parsed && text == m_text)
        return false;
    m_parsed = true;
    m_text = text;
    if (text.size() > readAtOnceChars) {
        m_reading = true;
        if (!m_workerRunning) {
            // After the screen in front has been painted, which a read
            // started now would take processor time from.
            m_workerRunning = true;
            QTimer::singleShot(0, &m_receiver, [this] {
                m_workerRunning = false;
                if (m_reading)
                    _readOnWorker();
            });
        }
        return false;
    }
    // A read still running is of an older text: its result is dropped.
    m_reading = false;
    return _take(markdownHeadings(text));
}

void DocHeadings::_readOnWorker()
{
    m_workerRunning = true;
    auto read = std::make_shared<QList<MdHeading>>();
    QThread *thread = QThread::create([text = m_text, read] { *read = markdownHeadings(text); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, &m_receiver, [this, read, text = m_text] {
        m_workerRunning = false;
        if (!m_reading)
            return;
        if (text != m_text) {
            // The text changed while this one was read: read the latest.
            _readOnWorker();
            return;
        }
        m_reading = false;
        if (_take(std::move(*read)) && m_onChanged)
            m_onChanged();
    });
    thread->start(QThread::LowPriority);
}

bool DocHeadings::_take(QList<MdHeading> headings)
{
    if (headings == m_headings)
        return false;
    m_headings = std::move(headings);
    m_offsets.clear();
    m_offsets.reserve(m_headings.size());
    for (const MdHeading &heading : std::as_const(m_headings))
        m_offsets.append(heading.offset);
    if (m_active.value() >= m_headings.size())
        m_active.setValue(m_headings.isEmpty() ? 0 : int(m_headings.size()) - 1);
    return true;
}
