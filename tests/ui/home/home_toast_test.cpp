#include "app/ui/home/home_toast.h"

#include "app/common/fake_clock.h"
#include "tests/ui/ui_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

using namespace Qt::StringLiterals;

qreal textPixels(const QWidget *widget)
{
    return widget->font().pointSizeF() * widget->logicalDpiY() / 72.0;
}

// The snack bar over a window of its own, timed by a fake clock.
class HomeToastTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Clock::setInstance(&clock);
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        host->show();
        toast = new HomeToast(host.get());
    }
    void TearDown() override
    {
        host.reset();
        Clock::setInstance(nullptr);
        UiFixture::TearDown();
    }

    FakeClock clock{1000};
    std::unique_ptr<QWidget> host;
    HomeToast *toast = nullptr;
};

// Snack bars take the theme's snack-bar colours: background cardAlt, text in
// text, the action in accentText; a theme change repaints a bar on screen.
TEST_F(HomeToastTest, SnackBarColoursFollowTheThemeInBothSets)
{
    const struct {
        const char *name;
        Brightness brightness;
        QColor background;
        QColor text;
        QColor action;
    } rows[] = {
        {"light", Brightness::Light, QColor(0xEB, 0xEB, 0xF0), QColor(0x23, 0x23, 0x2A), QColor(0x5B, 0x3C, 0xE6)},
        {"dark", Brightness::Dark, QColor(0x1B, 0x1B, 0x22), QColor(0xE4, 0xE4, 0xE9), QColor(0xA7, 0x8B, 0xFA)},
    };
    toast->showWithAction(u"Merged"_s, u"Undo"_s, {}, 6000, 340);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Pal::setBrightness(row.brightness);
        toast->rebuild();
        toast->ensurePolished();
        toast->textLabel()->ensurePolished();
        toast->actionButton()->ensurePolished();
        const QImage picture = toast->grab().toImage();
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), row.background);
        EXPECT_EQ(toast->textLabel()->palette().color(QPalette::WindowText), row.text);
        EXPECT_EQ(toast->actionButton()->palette().color(QPalette::ButtonText), row.action);
    }
}

// A bar its owner renames (the proposals' merge bar) keeps its background in
// both themes.
TEST_F(HomeToastTest, ARenamedBarKeepsItsBackground)
{
    toast->setObjectName(u"ProposalMergeBar"_s);
    toast->showWithAction(u"Merged into \"Plan\""_s, u"Undo"_s, {}, 6000, 340);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        SCOPED_TRACE(int(brightness));
        Pal::setBrightness(brightness);
        toast->rebuild();
        toast->ensurePolished();
        const QImage picture = toast->grab().toImage();
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), Pal::cardAlt());
    }
}

// The toast floats 320 px wide at 12.5; the sync row's plain bar spans the
// window's bottom edge at 13 and runs its own time.
TEST_F(HomeToastTest, PlainBarSpansTheBottomEdgeAtThirteen)
{
    toast->showMessage(u"Saved"_s);
    EXPECT_FALSE(toast->isPlain());
    EXPECT_EQ(toast->width(), HomeToast::kWidth);
    EXPECT_NEAR(textPixels(toast->textLabel()), 12.5, 0.01);
    EXPECT_LT(toast->geometry().bottom(), host->height() - 1);

    toast->showPlain(u"正在同步…"_s, 20000);
    EXPECT_TRUE(toast->isPlain());
    EXPECT_EQ(toast->message(), u"正在同步…"_s);
    EXPECT_EQ(toast->geometry().left(), 0);
    EXPECT_EQ(toast->width(), host->width());
    EXPECT_EQ(toast->geometry().bottom(), host->height() - 1);
    EXPECT_NEAR(textPixels(toast->textLabel()), 13.0, 0.01);
    host->resize(1000, 640);
    EXPECT_EQ(toast->width(), 1000);
    EXPECT_EQ(toast->geometry().bottom(), 639);
    clock.advance(19999);
    EXPECT_EQ(toast->message(), u"正在同步…"_s);
    clock.advance(1);
    EXPECT_TRUE(toast->message().isEmpty());

    toast->showMessage(u"Saved"_s);
    EXPECT_FALSE(toast->isPlain());
    EXPECT_EQ(toast->width(), HomeToast::kWidth);
    EXPECT_NEAR(textPixels(toast->textLabel()), 12.5, 0.01);
}

} // namespace
