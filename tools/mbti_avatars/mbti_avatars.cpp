// Draws the sixteen persona pictures the application ships, one PNG per MBTI
// code, into the folder given:
//
//     mbti-avatars <folder>
//
// Each picture is a small figure in its family's colours whose features
// follow the four letters: the hair's volume (E/I), a spark over the head
// or a badge on the chest (N/S), the eyes (T: glasses, F: smiling eyes with
// blush) and the mouth (J: a calm smile, P: an open grin). The build runs
// it, so no artwork is kept in the repository.

#include "app/data/memory/mbti.h"
#include "app/ui/persona/mbti_family_colors.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSide = 384;

const QColor kSkin(0xF6, 0xD5, 0xBF);
const QColor kSkinShade(0xE8, 0xBC, 0xA2);
const QColor kHair(0x33, 0x2A, 0x2E);
const QColor kInk(0x2A, 0x22, 0x26);
const QColor kBlush(0xF2, 0x9C, 0x9C, 150);

struct Letters {
    bool extravert;
    bool intuitive;
    bool thinking;
    bool judging;

    explicit Letters(const QString &code)
        : extravert(code.at(0) == u'E')
        , intuitive(code.at(1) == u'N')
        , thinking(code.at(2) == u'T')
        , judging(code.at(3) == u'J')
    {
    }
};

void drawBody(QPainter &p, const MbtiFamilyColors &colors)
{
    QPainterPath body;
    body.moveTo(70, 384);
    body.cubicTo(70, 300, 120, 262, 192, 262);
    body.cubicTo(264, 262, 314, 300, 314, 384);
    body.closeSubpath();
    QLinearGradient cloth(0, 262, 0, 384);
    cloth.setColorAt(0, colors.foreground.lighter(125));
    cloth.setColorAt(1, colors.foreground);
    p.fillPath(body, cloth);
    // The collar: a V of the fill colour.
    QPainterPath collar;
    collar.moveTo(160, 264);
    collar.lineTo(192, 306);
    collar.lineTo(224, 264);
    collar.closeSubpath();
    p.fillPath(collar, colors.fill);
    // Neck.
    p.setPen(Qt::NoPen);
    p.setBrush(kSkinShade);
    p.drawRoundedRect(QRectF(172, 226, 40, 44), 14, 14);
}

void drawHair(QPainter &p, bool extravert, bool back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kHair);
    if (back) {
        // Hair that frames the face from behind.
        p.drawEllipse(QPointF(192, 150), extravert ? 104 : 92, extravert ? 100 : 94);
        return;
    }
    QPainterPath fringe;
    // The tufts overlap: all of them is hair.
    fringe.setFillRule(Qt::WindingFill);
    if (extravert) {
        // Lively, tufted hair.
        for (int i = 0; i < 6; ++i) {
            const double x = 112 + i * 32;
            fringe.addEllipse(QPointF(x, 88 - 10 * std::sin(i * 1.3)), 30, 28);
        }
        fringe.addRect(QRectF(104, 80, 176, 40));
    } else {
        // A smooth cap with a side part.
        fringe.moveTo(104, 150);
        fringe.cubicTo(98, 70, 170, 48, 214, 58);
        fringe.cubicTo(262, 66, 292, 108, 280, 150);
        fringe.cubicTo(250, 116, 216, 104, 176, 112);
        fringe.cubicTo(146, 118, 120, 130, 104, 150);
    }
    p.drawPath(fringe);
}

void drawFace(QPainter &p, const Letters &letters, const MbtiFamilyColors &colors)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(192, 160), 82, 88);
    // Ears.
    p.drawEllipse(QPointF(110, 168), 14, 20);
    p.drawEllipse(QPointF(274, 168), 14, 20);

    const QPointF leftEye(160, 168);
    const QPointF rightEye(224, 168);
    QPen ink(kInk, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (letters.thinking) {
        p.setBrush(kInk);
        p.drawEllipse(leftEye, 7, 8);
        p.drawEllipse(rightEye, 7, 8);
        // Glasses in the family colour.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colors.foreground.darker(115), 5));
        p.drawRoundedRect(QRectF(leftEye - QPointF(24, 18), QSizeF(48, 36)), 12, 12);
        p.drawRoundedRect(QRectF(rightEye - QPointF(24, 18), QSizeF(48, 36)), 12, 12);
        p.drawLine(leftEye + QPointF(24, -2), rightEye - QPointF(24, 2));
    } else {
        p.setPen(ink);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(leftEye - QPointF(14, 6), QSizeF(28, 20)), 20 * 16, 140 * 16);
        p.drawArc(QRectF(rightEye - QPointF(14, 6), QSizeF(28, 20)), 20 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlush);
        p.drawEllipse(QPointF(140, 200), 16, 10);
        p.drawEllipse(QPointF(244, 200), 16, 10);
    }

    p.setPen(ink);
    if (letters.judging) {
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(172, 196, 40, 22), 200 * 16, 140 * 16);
    } else {
        QPainterPath grin;
        grin.moveTo(166, 206);
        grin.cubicTo(172, 238, 212, 238, 218, 206);
        grin.closeSubpath();
        p.setBrush(QColor(0xB8, 0x4A, 0x4A));
        p.drawPath(grin);
    }
}

void drawMark(QPainter &p, bool intuitive, const MbtiFamilyColors &colors)
{
    p.setPen(Qt::NoPen);
    if (intuitive) {
        // A four-pointed spark beside the head: ideas.
        const QPointF c(300, 64);
        QPainterPath spark;
        spark.moveTo(c + QPointF(0, -30));
        spark.quadTo(c, c + QPointF(30, 0));
        spark.quadTo(c, c + QPointF(0, 30));
        spark.quadTo(c, c + QPointF(-30, 0));
        spark.quadTo(c, c + QPointF(0, -30));
        p.fillPath(spark, colors.foreground);
        p.setBrush(colors.foreground.lighter(140));
        p.drawEllipse(c + QPointF(-34, 30), 6, 6);
        return;
    }
    // A round badge on the chest: the practical ones.
    p.setBrush(colors.fill);
    p.drawEllipse(QPointF(246, 330), 18, 18);
    p.setBrush(colors.foreground.darker(120));
    p.drawEllipse(QPointF(246, 330), 8, 8);
}

QImage drawPersona(const MbtiProfile &profile)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const MbtiFamilyColors colors = mbtiFamilyColorsFor(profile.family, Brightness::Light);
    const Letters letters(profile.code);
    drawHair(p, letters.extravert, true);
    drawBody(p, colors);
    drawFace(p, letters, colors);
    drawHair(p, letters.extravert, false);
    drawMark(p, letters.intuitive, colors);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: mbti-avatars <folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot make " << folder.path() << "\n";
        return 1;
    }
    for (const MbtiProfile &profile : mbtiProfiles()) {
        const QString path = folder.filePath(profile.code.toLower() + QStringLiteral(".png"));
        if (!drawPersona(profile).save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
