#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QLibrary>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class MathEngine;
class QPainter;
class QSvgRenderer;

// Typeset formulas of the process, cached by (TeX, display). The first
// lookup loads the math library and starts its engine; a process that never
// shows a formula loads none of it. Results arrive later: typeset() tells
// the views to lay out again. UI thread only.
class MathTypesetter : public QObject {
    Q_OBJECT
public:
    enum class State { pending, ready, failed };

    // One typeset formula: an SVG whose size is in ex of the text around it.
    class Picture {
    public:
        explicit Picture(QByteArray svg);
        Q_DISABLE_COPY_MOVE(Picture)
        ~Picture();

        bool isValid() const { return m_widthEx > 0 && m_heightEx > 0; }
        // The size at a font size in pixels.
        QSizeF size(double fontSize) const;
        // The size, and how far it reaches below the baseline of the text
        // around it, at an ex of that text of this many pixels.
        QSizeF sizeAtEx(double ex) const;
        double depthAtEx(double ex) const;
        // Draws into rect in color.
        void paint(QPainter &painter, const QRectF &rect, const QColor &color) const;

    private:
        QByteArray m_svg;
        double m_widthEx = 0;
        double m_heightEx = 0;
        double m_depthEx = 0;
        mutable QHash<QRgb, std::shared_ptr<QSvgRenderer>> m_renderers;
    };

    struct Result {
        State state = State::pending;
        std::shared_ptr<const Picture> picture{};
    };

    static MathTypesetter &instance();

    // The formula's result so far; an unknown formula is sent to the engine.
    Result lookup(const QString &tex, bool display);
    // Whether the engine was ever started.
    bool engineStarted() const { return m_engine != nullptr; }

    // Tests: the engine to start instead of the library's (nullptr: the
    // library's again), and a cache emptied.
    void setEngineFactoryForTesting(std::function<MathEngine *()> factory);

Q_SIGNALS:
    // Some formulas got their result.
    void typeset();

private:
    MathTypesetter();
    ~MathTypesetter() override;
    void _startEngine();
    void _onFinished(quint64 id, const QByteArray &svg, const QString &error);

    struct Key {
        QString tex;
        bool display = false;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.tex, key.display); }
    };

    QHash<Key, Result> m_results;
    QHash<quint64, Key> m_inFlight;
    quint64 m_nextId = 1;
    MathEngine *m_engine = nullptr;
    QLibrary m_library;
    std::function<MathEngine *()> m_factory;
    bool m_notifyQueued = false;
};
