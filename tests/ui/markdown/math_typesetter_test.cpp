/*
 * Runs two valid and two invalid formulas through the real engine, waits until none is pending,
 * then checks the pictures' size and ink and the failed states. The first lookup of a formula
 * requests it and later ones poll its state, so the requests come before the wait and the results
 * are read after it.
 */
#include "app/ui/markdown/math_typesetter.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The real engine: MathJax in a page of the web engine, from the files
// installed beside the application library.
TEST(MathTypesetterTest, TypesetsTexAndReportsWhatDoesNotParse)
{
    MathTypesetter &typesetter = MathTypesetter::instance();
    typesetter.setEngineFactoryForTesting({});
    const std::vector<std::pair<QString, bool>> good{{u"x^2 + y^2 = z^2"_s, false},
                                                      {u"\\sum_{i=1}^{n} \\frac{1}{i}"_s, true}};
    const std::vector<std::pair<QString, bool>> bad{{u"\\frac{1}{"_s, false}, {u"\\nosuchmacro{x}"_s, true}};
    for (const auto &[tex, display] : good)
        EXPECT_EQ(typesetter.lookup(tex, display).state, MathTypesetter::State::pending);
    for (const auto &[tex, display] : bad)
        typesetter.lookup(tex, display);
    // Attaching the spy after the lookups loses no answer, because answers come as events and the
    // test has not run an event loop since asking.
    QSignalSpy typeset(&typesetter, &MathTypesetter::typeset);
    // One signal need not settle all four formulas, so the loop below asks again after each.
    auto settled = [&] {
        for (const auto &list : {good, bad}) {
            for (const auto &[tex, display] : list) {
                if (typesetter.lookup(tex, display).state == MathTypesetter::State::pending)
                    return false;
            }
        }
        return true;
    };
    // The engine starts a process of its own; its answers arrive as events.
    while (!settled())
        ASSERT_TRUE(typeset.wait(60000)) << "the math engine never answered";

    for (const auto &[tex, display] : good) {
        const MathTypesetter::Result result = typesetter.lookup(tex, display);
        ASSERT_EQ(result.state, MathTypesetter::State::ready) << tex.toStdString();
        const QSizeF size = result.picture->size(16);
        EXPECT_GT(size.width(), 16) << tex.toStdString();
        EXPECT_GT(size.height(), 8) << tex.toStdString();
        // It draws ink in the colour asked for.
        QImage image(size.toSize() + QSize(2, 2), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The offset of 1 centres the picture in an image that is 2 larger each way, which keeps
        // edge pixels from being cut off.
        result.picture->paint(painter, QRectF(QPointF(1, 1), size), Qt::red);
        painter.end();
        // Counts pixels that are more than half opaque and strongly red, leaving out faint
        // antialiased edges.
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                red += qAlpha(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        EXPECT_GT(red, 20) << tex.toStdString();
    }
    for (const auto &[tex, display] : bad)
        EXPECT_EQ(typesetter.lookup(tex, display).state, MathTypesetter::State::failed) << tex.toStdString();
    // The page goes before the application.
    typesetter.setEngineFactoryForTesting({});
}

} // namespace
