#pragma once

#include <QObject>
#include <functional>

// A companion a host of the paper reader may hand it: the reader installs a
// hook that opens its annotations, and reports how many annotations the
// paper has after each page preparation and each save or delete.
class PaperReaderController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the reader's annotations; does nothing while no reader is shown.
    void openAnnotations() const
    {
        if (m_openAnnotations)
            m_openAnnotations();
    }
    // The reader's side: installs its hook, and removes it only while it is
    // still the one that installed it.
    void installOpenAnnotations(const QObject *owner, std::function<void()> hook)
    {
        m_owner = owner;
        m_openAnnotations = std::move(hook);
    }
    void removeOpenAnnotations(const QObject *owner)
    {
        if (m_owner != owner)
            return;
        m_owner = nullptr;
        m_openAnnotations = nullptr;
    }

    int annotationCount() const { return m_annotationCount; }
    void setAnnotationCount(int count)
    {
        m_annotationCount = count;
        Q_EMIT annotationCountChanged(count);
    }

Q_SIGNALS:
    void annotationCountChanged(int count);

private:
    const QObject *m_owner = nullptr;
    std::function<void()> m_openAnnotations;
    int m_annotationCount = 0;
};
