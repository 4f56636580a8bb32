/*
 * Turns TeX into cached SVG pictures that can be painted in any colour, using an engine created at
 * the first lookup that needs one. lookup() stores a pending result, files the request under a
 * fresh id and returns at once. The engine's answer comes back through the event loop to
 * _onFinished(), which replaces the pending entry and schedules one typeset() signal, so views
 * know to look up again. A picture reads its measures from the start of its SVG once and scales
 * them to the surrounding text.
 */
#include "app/ui/markdown/math_typesetter.h"

#include "app/common/library_folder.h"
#include "app/common/log_categories.h"
#include "app/ui/markdown/math_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// MathJax sizes its pictures in ex; the ex of the text faces used here is
// about 0.44 of the font size.
constexpr double exPerFontSize = 0.44;

// Searches only the first 512 bytes, so the attribute must stand near the start: width="2.5ex"
// gives 2.5. No match gives 0, which isValid() rejects for a width or height.
double exAttribute(const QByteArray &svg, const char *name)
{
    const QRegularExpression pattern(QString::fromLatin1(name) + uR"(="([0-9.]+)ex")"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(svg.left(512)));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// MathJax lowers a formula below the baseline with a negative
// vertical-align in ex.
double exDepth(const QByteArray &svg)
{
    // The minus sign stays outside the capture, so "vertical-align: -0.5ex" gives a depth of 0.5;
    // a formula that is not lowered gives 0.
    static const QRegularExpression pattern(uR"(vertical-align:\s*-([0-9.]+)ex)"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(svg.left(512)));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

} // namespace

// The measures are read from m_svg, which must stay declared before them: members initialise in
// declaration order.
MathTypesetter::Picture::Picture(QByteArray svg)
    : m_svg(std::move(svg))
    , m_widthEx(exAttribute(m_svg, "width"))
    , m_heightEx(exAttribute(m_svg, "height"))
    , m_depthEx(exDepth(m_svg))
{
}

MathTypesetter::Picture::~Picture() = default;

QSizeF MathTypesetter::Picture::size(double fontSize) const
{
    // At font size 20 an ex is 8.8 pixels, so a picture 2.5ex wide takes 22.
    return sizeAtEx(fontSize * exPerFontSize);
}

QSizeF MathTypesetter::Picture::sizeAtEx(double ex) const
{
    return {m_widthEx * ex, m_heightEx * ex};
}

double MathTypesetter::Picture::depthAtEx(double ex) const
{
    return m_depthEx * ex;
}

void MathTypesetter::Picture::paint(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    // The colour is written into the SVG text, so each colour keeps its own parsed renderer, made
    // at its first paint.
    std::shared_ptr<QSvgRenderer> &renderer = m_renderers[color.rgba()];
    if (!renderer) {
        QByteArray coloured = m_svg;
        coloured.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        renderer = std::make_shared<QSvgRenderer>(coloured);
    }
    renderer->render(&painter, rect);
}

MathTypesetter &MathTypesetter::instance()
{
    static auto *typesetter = new MathTypesetter;
    return *typesetter;
}

MathTypesetter::MathTypesetter()
    : m_library(QDir(applicationLibraryFolder()).filePath(u"libAppMath.so"_s))
{
}

MathTypesetter::~MathTypesetter() = default;

void MathTypesetter::setEngineFactoryForTesting(std::function<MathEngine *()> factory)
{
    // Ids keep counting across the switch, so an answer still queued from the old engine finds no
    // entry in m_inFlight and is dropped.
    delete m_engine;
    m_engine = nullptr;
    m_results.clear();
    m_inFlight.clear();
    m_factory = std::move(factory);
}

void MathTypesetter::_startEngine()
{
    if (m_factory) {
        m_engine = m_factory();
    } else {
        const auto create = reinterpret_cast<TessalineMathCreateFn>(m_library.resolve(kTessalineMathCreateSymbol));
        if (create) {
            const QString assets = QDir(appDataFolder()).filePath(u"mathjax"_s);
            m_engine = create(&assets);
        } else {
            qCWarning(lcUi) << "the math library could not be loaded:" << m_library.errorString();
        }
    }
    if (!m_engine)
        return;
    m_engine->setParent(this);
    // A web page must go before the application does.
    connect(qApp, &QCoreApplication::aboutToQuit, m_engine, [this] {
        delete m_engine;
        m_engine = nullptr;
    });
    // Queued: an engine may answer from inside typeset().
    connect(m_engine, &MathEngine::finished, this, &MathTypesetter::_onFinished, Qt::QueuedConnection);
}

MathTypesetter::Result MathTypesetter::lookup(const QString &tex, bool display)
{
    const Key key{tex, display};
    const auto found = m_results.constFind(key);
    if (found != m_results.cend())
        return *found;
    if (!m_engine)
        _startEngine();
    if (!m_engine) {
        // The failure is cached for this formula; another formula tries to start the engine again.
        m_results.insert(key, {State::failed, nullptr});
        return {State::failed, nullptr};
    }
    const quint64 id = m_nextId++;
    m_inFlight.insert(id, key);
    // Until the answer comes, further lookups of this formula find the pending entry and send
    // nothing.
    m_results.insert(key, {});
    m_engine->typeset(id, tex, display);
    return {};
}

void MathTypesetter::_onFinished(quint64 id, const QByteArray &svg, const QString &error)
{
    if (!m_inFlight.contains(id))
        return;
    const Key key = m_inFlight.take(id);
    Result result{State::failed, nullptr};
    if (error.isEmpty() && !svg.isEmpty()) {
        auto picture = std::make_shared<const Picture>(svg);
        if (picture->isValid())
            result = {State::ready, picture};
    }
    m_results.insert(key, result);
    // One relayout for a burst of answers.
    if (m_notifyQueued)
        return;
    m_notifyQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so an answer handled after this point schedules a new one.
        m_notifyQueued = false;
        Q_EMIT typeset();
    });
}
