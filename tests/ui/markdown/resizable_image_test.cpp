/*
 * Tests the width arithmetic of pictures and then the widget that applies it to selection,
 * alignment, dragging and late arrival of the file. A picture's width is either a stored fraction
 * of the available width or worked out automatically, and changes leave the widget through a
 * callback as a rounded fraction with an alignment. The fixture's callback just records these
 * reports, so the widget gets no new stored value unless a test calls update, as a host would.
 * SyncService's revision is shared by the process, so it is raised relative to its current value.
 */
#include "app/sync/sync_service.h"
#include "app/ui/markdown/resizable_image.h"
#include "app/ui/markdown/resizable_image_sizing.h"
#include "tests/support/test_environment.h"
#include "tests/ui/ui_fixture.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Sizing = ResizableImageSizing;

namespace {

TEST(ResizableImageSizingTest, FractionsRoundToFivePercentWithinLimits)
{
    // Halves go up: 0.425 is 8.5 steps of 0.05 and becomes 9 steps, 0.45, while 0.974 stays below
    // the half and falls to 0.95. Results are held between 0.2 and 1.0.
    const std::vector<std::pair<double, double>> cases{
        {0.43, 0.45}, {0.21, 0.2}, {0.1, 0.2}, {1.3, 1.0}, {0.425, 0.45}, {0.79, 0.8}, {0.974, 0.95}, {0.975, 1.0},
    };
    for (const auto &[fraction, rounded] : cases)
        EXPECT_DOUBLE_EQ(Sizing::roundedPct(fraction), rounded) << fraction;
}

TEST(ResizableImageSizingTest, AutomaticWidthIs420HighWhenItFits)
{
    // With no stored fraction the width is 420 × aspect, 420 × 1.5 = 630, cut to the available
    // width when that is smaller. A stored fraction skips the 420 rule: 0.5 × 800 = 400.
    EXPECT_DOUBLE_EQ(Sizing::effectiveWidth(std::nullopt, 1.5, 800), 630);
    EXPECT_DOUBLE_EQ(Sizing::effectiveWidth(std::nullopt, 1.5, 500), 500);
    EXPECT_DOUBLE_EQ(Sizing::effectiveWidth(std::nullopt, std::nullopt, 800), 560) << "4/3 until read";
    EXPECT_DOUBLE_EQ(Sizing::effectiveWidth(0.5, 1.5, 800), 400);
    // The effective fraction is not rounded to a step of 0.05 (0.7875 here), but a stored 0.05 is
    // still raised to the lower limit of 0.2.
    EXPECT_DOUBLE_EQ(Sizing::effectivePct(std::nullopt, 1.5, 800), 630.0 / 800);
    EXPECT_DOUBLE_EQ(Sizing::effectivePct(0.05, 1.5, 800), 0.2);
}

class ResizableImageTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        file = QDir(folder.path()).filePath(u"pic.png"_s);
        // 600 by 400 gives the aspect 1.5 on which the expected sizes in the tests below rest.
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(file);
    }

    struct Report {
        double fraction;
        MdAlign align;
    };

    QTemporaryDir folder;
    QString file;
    std::vector<Report> reports;
    ResizableImage::ChangeCallback record = [this](double fraction, MdAlign align) {
        reports.push_back({fraction, align});
    };
};

TEST_F(ResizableImageTest, AutoWidthPictureSelectsAlignsAndReports)
{
    ResizableImage image(file, std::nullopt, MdAlign::center, record);
    image.resize(800, image.heightForWidth(800));
    image.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
    EXPECT_EQ(image.imageRect().size(), QSizeF(630, 420));
    // (800 - 630) / 2 = 85.
    EXPECT_EQ(image.imageRect().left(), 85) << "centred";
    QTest::mouseClick(&image, Qt::LeftButton, {}, image.imageRect().center().toPoint());
    ASSERT_TRUE(image.isSelected());
    EXPECT_TRUE(image.toolbar()->isVisible());
    // 630 / 800 = 0.7875 is labelled to the nearest percent, while the report further down gives
    // it to the nearest 0.05, hence 79% here and 0.8 there.
    EXPECT_EQ(image.percentLabel(), u"79%"_s);
    image.alignButton(MdAlign::left)->click();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].fraction, 0.8);
    EXPECT_EQ(reports[0].align, MdAlign::left);

    // A press elsewhere in the window clears the selection.
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(image.isSelected());

    // The automatic width follows the widget: 630 no longer fits into 500, so the picture fills
    // the width.
    image.resize(500, image.heightForWidth(500));
    EXPECT_EQ(image.imageRect().width(), 500);
    EXPECT_EQ(image.percentLabel(), u"100%"_s);
}

TEST_F(ResizableImageTest, DragsReportRoundedFractionsWithinLimits)
{
    ResizableImage image(file, 0.5, MdAlign::left, record);
    image.resize(1000, image.heightForWidth(1000));
    // At 1000 wide the picture starts at 500. -70 leaves 430, reported as 0.45; -230 from there
    // leaves 200. The drag by -900 stops at 200, and the last one reaches 1.0 only because that
    // overshoot was dropped: 200 - 900 + 900 would end at 200.
    struct Case {
        double dx;
        double reported;
    };
    // Each drag starts where the one before left the picture: the host has
    // not stored anything in between.
    for (const Case &c : {Case{-70, 0.45}, Case{-230, 0.2}, Case{-900, 0.2}, Case{900, 1.0}}) {
        image.beginDrag();
        // The distance is sent in two halves because dragBy takes the step since the previous
        // call, not the total.
        image.dragBy(c.dx / 2);
        image.dragBy(c.dx / 2);
        image.endDrag();
        ASSERT_FALSE(reports.empty());
        EXPECT_DOUBLE_EQ(reports.back().fraction, c.reported) << c.dx;
        EXPECT_EQ(reports.back().align, MdAlign::left);
    }
    // The host stores 0.45; a drag from there to 0.43 shows 0.43 until the
    // host stores the rounded value.
    image.update(file, 0.45, MdAlign::left);
    EXPECT_NEAR(image.imageRect().width(), 450, 0.01);
    image.beginDrag();
    // 450 - 20 = 430. The drag is left open, so the exact width and label are seen before any
    // rounding.
    image.dragBy(-20);
    EXPECT_NEAR(image.imageRect().width(), 430, 0.01);
    EXPECT_EQ(image.percentLabel(), u"43%"_s);
}

TEST_F(ResizableImageTest, ReadOnlyImagesIgnoreTaps)
{
    // An empty callback is what makes the picture read-only.
    ResizableImage image(file, 0.5, MdAlign::right, {});
    image.resize(800, image.heightForWidth(800));
    image.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
    QTest::mouseClick(&image, Qt::LeftButton, {}, image.imageRect().center().toPoint());
    EXPECT_FALSE(image.isSelected());
    EXPECT_FALSE(image.toolbar()->isVisible());
    EXPECT_EQ(image.imageRect().right(), 800) << "aligned right";
}

TEST_F(ResizableImageTest, RightAlignedImageMarksNeitherButton)
{
    ResizableImage image(file, 0.5, MdAlign::right, record);
    image.resize(800, image.heightForWidth(800));
    image.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
    QTest::mouseClick(&image, Qt::LeftButton, {}, image.imageRect().center().toPoint());
    ASSERT_TRUE(image.isSelected());
    EXPECT_FALSE(image.alignButton(MdAlign::left)->property("marked").toBool());
    EXPECT_FALSE(image.alignButton(MdAlign::center)->property("marked").toBool());
    EXPECT_EQ(image.alignButton(MdAlign::right), nullptr) << "there is no right button";
    // An update from the host moves the mark without a click, while the picture stays selected.
    image.update(file, 0.5, MdAlign::left);
    EXPECT_TRUE(image.alignButton(MdAlign::left)->property("marked").toBool());
}

TEST_F(ResizableImageTest, MissingPictureArrivesBySync)
{
    const QString later = QDir(folder.path()).filePath(u"later.png"_s);
    ResizableImage image(later, 0.5, MdAlign::left, record);
    image.resize(800, image.heightForWidth(800));
    EXPECT_TRUE(image.isBroken());
    const QRectF placeholder = image.imageRect();
    EXPECT_LT(placeholder.height(), 60);

    // The revision has to take a new value for the picture to look at the file again. The checks
    // follow with no event loop in between, so the reaction must happen inside setValue.
    SyncService::instance().revision.setValue(SyncService::instance().revision.value() + 1);
    EXPECT_TRUE(image.isBroken()) << "still missing: nothing changes";

    // The copy has to be in place before the revision rises, since that is when the picture looks
    // for it.
    QFile::copy(file, later);
    SyncService::instance().revision.setValue(SyncService::instance().revision.value() + 1);
    EXPECT_FALSE(image.isBroken());
    EXPECT_DOUBLE_EQ(*image.aspect(), 1.5);
    // 800 × 0.5 / 1.5 = 266.7, given as the whole number 267.
    EXPECT_EQ(image.heightForWidth(800), 267);
}

} // namespace
