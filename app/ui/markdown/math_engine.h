#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Something that typesets TeX as SVG, out of the interface's way: each
// request is answered later by finished(), with the SVG or with the reason
// it could not be typeset (the TeX does not parse, the engine is missing).
class MathEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void typeset(quint64 id, const QString &tex, bool display) = 0;

Q_SIGNALS:
    void finished(quint64 id, const QByteArray &svg, const QString &error);
};

// The entry point of the math library, which lives beside the application
// library and is loaded the first time a formula is shown: the web engine it
// rests on costs far too much to load with every start. assetsFolder holds
// MathJax's browser components.
extern "C" {
using TessalineMathCreateFn = MathEngine *(*)(const QString *assetsFolder);
}
inline constexpr const char *kTessalineMathCreateSymbol = "tessaline_math_create_engine";
