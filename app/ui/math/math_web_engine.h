#pragma once

#include "app/ui/markdown/math_engine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class QWebEngineProfile;
class MathPage;

// Typesets with MathJax 3 (its TeX-to-SVG component, from local files) in a
// page of the web engine that has no view. Requests made while the page
// loads wait for it; a page that fails to load fails them all.
class MathWebEngine final : public MathEngine {
    Q_OBJECT
public:
    explicit MathWebEngine(const QString &assetsFolder);
    ~MathWebEngine() override;

    void typeset(quint64 id, const QString &tex, bool display) override;

private:
    struct Request {
        quint64 id;
        QString tex;
        bool display;
    };

    void _send(const Request &request);
    void _onMessage(const QString &message);
    void _failAll(const QString &reason);

    QString m_assetsFolder;
    QWebEngineProfile *m_profile = nullptr;
    MathPage *m_page = nullptr;
    bool m_ready = false;
    bool m_broken = false;
    QList<Request> m_waiting;
};
