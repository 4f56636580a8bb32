#pragma once

#include <QChar>
#include <QFont>
#include <QList>
#include <QString>

// The nine icons a memory scene can carry, in the order the scene dialog
// offers them. A scene stores the key; the glyph comes from the Material
// Icons font the system provides.
struct MemorySceneIcon {
    QString key;
    QChar glyph;
    // The label, Chinese and English.
    QString zhLabel;
    QString enLabel;
};

const QList<MemorySceneIcon> &memorySceneIcons();

// The glyph of key; any other value (also empty) gives the "auto_awesome"
// sparkles.
QChar memorySceneIconData(const QString &key);
// "个人"/"Personal" … "思考"/"Thinking" for the eight keys before
// "auto_awesome"; that key and every other value read "通用"/"General".
QString memorySceneIconLabel(const QString &key);

// Glyphs of the icon font used beside the scene icons.
namespace MemoryGlyph {
inline constexpr char16_t sparkles = 0xe65f;
inline constexpr char16_t pushPin = 0xf10d;
} // namespace MemoryGlyph

// The Material Icons font at pixelSize.
QFont memoryIconFont(int pixelSize);
