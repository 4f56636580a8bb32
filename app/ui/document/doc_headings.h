#pragma once

#include "app/common/value_notifier.h"
#include "app/data/markdown/markdown_blocks.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The headings (levels 1-3) of the text a document editor holds, for its
// outline, and which of them is active. The text is parsed again only when
// it changed since the last refresh.
//
// A long text is read on a worker thread, so opening or typing in a long
// document never waits for its outline: its headings arrive a little later
// (onChanged then runs), and until they do the headings of the text before
// stay. One read runs at a time; a text given meanwhile is read after it.
class DocHeadings {
public:
    // Texts longer than this are read on a worker thread.
    static constexpr qsizetype readAtOnceChars = 256 * 1024;

    DocHeadings();
    ~DocHeadings();
    Q_DISABLE_COPY_MOVE(DocHeadings)

    // Headings of text; true when they changed at once (a text differing
    // from the last one given and short enough to be read here). An active
    // index that no longer points at a heading moves to the last heading (0
    // without headings); a smaller one stays where it is, even when it now
    // names another heading.
    bool refresh(const QString &text);
    // Runs when the headings of a long text have arrived and differ from
    // those before.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    // Whether the headings of the last text given are still being read.
    bool isReading() const { return m_reading; }

    const QList<MdHeading> &headings() const { return m_headings; }
    // The source offsets of headings(), in order.
    const QList<qsizetype> &offsets() const { return m_offsets; }
    // Index into headings(); the outline panel listens to it.
    ValueNotifier<int> &active() { return m_active; }

private:
    bool _take(QList<MdHeading> headings);
    void _readOnWorker();

    QString m_text;
    bool m_parsed = false;
    // A worker reads m_text, or one will once the running one has finished.
    bool m_reading = false;
    bool m_workerRunning = false;
    QList<MdHeading> m_headings;
    QList<qsizetype> m_offsets;
    ValueNotifier<int> m_active{0};
    std::function<void()> m_onChanged;
    // Receives the workers' results; gone with this object, so a result that
    // arrives later is dropped.
    QObject m_receiver;
};
