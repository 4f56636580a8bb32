/*
 * Checks that ThemeHost keeps a tree of views up to date when the theme, the language or the
 * platform's settings change. A change queues a refresh pass; the pass calls rebuild() on the
 * views in place, updates the application palette and emits rebuilt(). The tests therefore make a
 * change, drain the event queue and then look at the probe's recorded values and the signal count.
 * For a theme change on screen the host also lays a fading ThemeTransition over the views, timed
 * by the replaceable Clock.
 */
#include "app/ui/theme/theme_host.h"

#include "app/common/fake_clock.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/theme/theme_transition.h"
#include "app/ui/theme/rebuildable.h"
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>

namespace {

const QColor kLightPage(0xF5, 0xF5, 0xF8);
const QColor kDarkPage(0x0B, 0x0B, 0x0F);

// Styles itself when built, as every view does.
class Probe : public QWidget, public Rebuildable {
public:
    explicit Probe(QWidget *parent)
        : QWidget(parent)
    {
        rebuild();
    }
    void rebuild() override
    {
        // The constructor calls this once, so a freshly built probe already counts 1.
        ++rebuilds;
        // Colour and label are stored, not looked up later, so they go stale until the next
        // rebuild().
        colour = Pal::page();
        label = L10n::settings();
    }

    int rebuilds = 0;
    QColor colour;
    QString label;
};

// Fills itself with the page colour of the moment it paints.
class PagePainter : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Unlike the probe it reads Pal at paint time, so it turns to the new colour without a
    // rebuild().
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Pal::page()); }
};

// A host whose child holds the probe one level down, as views sit inside
// frames and panes.
class ThemeHostTest : public UiFixture {
protected:
    void makeHost()
    {
        host = std::make_unique<ThemeHost>([this](ThemeMode mode) {
            ++builds;
            builtFor = mode;
            auto *pane = new QWidget;
            probe = new Probe(new QWidget(pane));
            return pane;
        });
        // Made after the host, so signals sent during its construction are not counted.
        spy = std::make_unique<QSignalSpy>(host.get(), &ThemeHost::rebuilt);
    }

    // Runs the queued refresh pass, if one was scheduled.
    static void drainEvents() { QCoreApplication::processEvents(); }

    // The spy is declared after the host and so is destroyed before it. The probe pointer does not
    // own anything: the probe belongs to its parent widget and is valid only while the host's tree
    // lives.
    std::unique_ptr<ThemeHost> host;
    std::unique_ptr<QSignalSpy> spy;
    Probe *probe = nullptr;
    int builds = 0;
    // Starts as System so that the Dark seen in the first test must come from the host's call to
    // the builder.
    ThemeMode builtFor = ThemeMode::System;
};

TEST_F(ThemeHostTest, ThemeAndLanguageChangesRefreshViewsInPlace)
{
    makeHost();
    Probe *const original = probe;
    EXPECT_EQ(builds, 1);
    // Built under the theme in force, not styled a second time.
    EXPECT_EQ(probe->rebuilds, 1);
    EXPECT_EQ(builtFor, ThemeMode::Dark);
    EXPECT_EQ(probe->colour, kDarkPage);
    EXPECT_EQ(probe->label, QStringLiteral("设置"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), kDarkPage);

    AppTheme::instance().setMode(ThemeMode::Light);
    drainEvents();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(probe->colour, kLightPage);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), kLightPage);

    AppLocale::instance().setLanguage(AppLanguage::En);
    drainEvents();
    EXPECT_EQ(spy->count(), 2);
    EXPECT_EQ(probe->label, QStringLiteral("Settings"));

    // The same probe is still in the tree and the builder ran once, so state held by a view
    // survives a change of theme or language.
    EXPECT_EQ(probe, original);
    EXPECT_TRUE(host->child()->findChildren<QWidget *>().contains(original));
    EXPECT_EQ(builds, 1);
}

TEST_F(ThemeHostTest, ChangesInOneTurnRefreshOnce)
{
    makeHost();
    const int before = probe->rebuilds;
    // Both changes happen before events are processed, so they must share one queued pass.
    AppTheme::instance().setMode(ThemeMode::Light);
    AppLocale::instance().setLanguage(AppLanguage::En);
    drainEvents();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(probe->rebuilds, before + 1);
}

TEST_F(ThemeHostTest, PlatformAppearanceCountsOnlyInSystemMode)
{
    appearance.value = Brightness::Light;
    AppTheme::instance().setMode(ThemeMode::System);
    makeHost();
    EXPECT_EQ(probe->colour, kLightPage);

    appearance.set(Brightness::Dark);
    drainEvents();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(probe->colour, kDarkPage);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), kDarkPage);

    AppTheme::instance().setMode(ThemeMode::Light);
    drainEvents();
    // Drops the refresh caused by setMode() itself, so the count that follows belongs to the
    // platform signal alone.
    spy->clear();
    appearance.set(Brightness::Dark);
    drainEvents();
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(probe->colour, kLightPage);
}

TEST_F(ThemeHostTest, PlatformLanguageChangeCountsOnlyWhileFollowingSystem)
{
    platformLocale = QLocale(QStringLiteral("zh_CN"));
    AppLocale::instance().setLanguage(AppLanguage::System);
    makeHost();
    EXPECT_EQ(probe->label, QStringLiteral("设置"));

    // The new locale must be in place before the event is sent, because the event carries no
    // locale and the host has to look it up.
    platformLocale = QLocale(QStringLiteral("en_US"));
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    drainEvents();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(probe->label, QStringLiteral("Settings"));

    AppLocale::instance().setLanguage(AppLanguage::Zh);
    drainEvents();
    spy->clear();
    // The platform still says en_US, so the same event would turn the label English if the
    // explicit choice of Chinese did not win.
    QCoreApplication::sendEvent(qApp, &change);
    drainEvents();
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(probe->label, QStringLiteral("设置"));
}

TEST(ThemeTransitionProgress, RunsStraightFromZeroToOneInTwoHundredMs)
{
    // Progress is elapsed time over 200 ms, so 50 ms gives 0.25. It is held between 0 and 1: a
    // clock that went back 40 ms gives 0, and a late 5000 ms gives 1.
    const struct {
        qint64 elapsedMs;
        qreal progress;
    } rows[] = {{-40, 0}, {0, 0}, {50, 0.25}, {100, 0.5}, {150, 0.75}, {199, 0.995}, {200, 1}, {5000, 1}};
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(ThemeTransition::progress(row.elapsedMs), row.progress) << row.elapsedMs << " ms";
}

// A shown tree fades from the old page colour to the new one while the views
// already hold the new colours; a change of language alone shows at once.
TEST_F(ThemeHostTest, AThemeChangeOnScreenFadesOverTwoHundredMs)
{
    FakeClock clock(1000);
    // Installed before the host exists, so the fade is timed by the fake clock and moves only when
    // the test advances it.
    Clock::setInstance(&clock);
    makeHost();
    // A view that reads Pal while painting, as the pane rules do.
    auto *page = new PagePainter(host->child());
    page->setGeometry(0, 0, 120, 80);
    host->resize(120, 80);
    host->show();
    // Grabs the host with its children, overlay included, and takes the centre pixel of the 120 by
    // 80 area.
    const auto pixel = [this] { return host->grab().toImage().pixelColor(60, 40); };
    EXPECT_EQ(pixel(), kDarkPage);

    AppTheme::instance().setMode(ThemeMode::Light);
    drainEvents();
    EXPECT_EQ(probe->colour, kLightPage);
    ThemeTransition *fade = host->transition();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->geometry(), host->rect());
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the views during the fade";
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    // The views beneath are already light, but at full opacity the overlay still shows the old
    // dark page.
    EXPECT_EQ(pixel(), kDarkPage);

    clock.advance(100);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
    const QColor halfway = pixel();
    // For red this is (11 + 245) / 2 = 128. The margin of 3 leaves room for rounding when the two
    // pictures are blended.
    EXPECT_NEAR(halfway.red(), (kDarkPage.red() + kLightPage.red()) / 2, 3);
    EXPECT_NEAR(halfway.blue(), (kDarkPage.blue() + kLightPage.blue()) / 2, 3);

    clock.advance(100);
    // At 200 ms in all the host lets go of the overlay, so the fade pointer is not used from here
    // on.
    EXPECT_EQ(host->transition(), nullptr);
    EXPECT_EQ(pixel(), kLightPage);

    AppLocale::instance().setLanguage(AppLanguage::En);
    drainEvents();
    EXPECT_EQ(host->transition(), nullptr);
    EXPECT_EQ(probe->label, QStringLiteral("Settings"));
    // The host goes first, while the clock it was timed by is still installed. The global pointer
    // is then reset, because the fake clock is a local object that ends with this test.
    host.reset();
    Clock::setInstance(nullptr);
}

} // namespace
