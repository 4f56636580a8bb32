/*
 * Checks how the theme mode is loaded, stored and resolved to a brightness, and how that
 * brightness becomes colours. AppTheme holds the chosen mode, Pal holds the brightness being shown
 * and serves its colours, and buildTheme() and applyTheme() turn a brightness into palettes. The
 * mode and Pal's brightness are separate global states, so the tests set them, the stored text and
 * appearance.value as needed before acting. Some set the two apart on purpose, to see that
 * setMode() brings them together again.
 */
#include "app/ui/theme/app_theme.h"

#include "app/ui/theme/build_theme.h"
#include "app/ui/theme/pal.h"
#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

namespace {

const QString kKey = QStringLiteral("app_theme_mode");
// The page colours are written out here so that Pal is compared with fixed values and not with
// itself.
const QColor kLightPage(0xF5, 0xF5, 0xF8);
const QColor kDarkPage(0x0B, 0x0B, 0x0F);

using AppThemeTest = UiFixture;

TEST_F(AppThemeTest, LoadReadsStoredModeWithDarkFallback)
{
    struct Case {
        std::optional<QString> stored;
        bool readFails;
        Brightness platform;
        ThemeMode mode;
        Brightness shown;
    };
    // Missing, unknown, empty and unreadable text all give Dark, even on a light platform. The
    // platform's brightness decides only in the "system" rows; the "light" row has a dark platform
    // to show that the stored mode wins.
    const std::vector<Case> cases{
        {std::nullopt, false, Brightness::Light, ThemeMode::Dark, Brightness::Dark},
        {QStringLiteral("dark"), false, Brightness::Light, ThemeMode::Dark, Brightness::Dark},
        {QStringLiteral("blue"), false, Brightness::Light, ThemeMode::Dark, Brightness::Dark},
        {QStringLiteral(""), false, Brightness::Light, ThemeMode::Dark, Brightness::Dark},
        {QStringLiteral("light"), false, Brightness::Dark, ThemeMode::Light, Brightness::Light},
        {QStringLiteral("system"), false, Brightness::Light, ThemeMode::System, Brightness::Light},
        {QStringLiteral("system"), false, Brightness::Dark, ThemeMode::System, Brightness::Dark},
        {QStringLiteral("light"), true, Brightness::Light, ThemeMode::Dark, Brightness::Dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        // Mode and Pal both start Light, so the rows expecting Dark pass only if load() changes
        // both of them.
        AppTheme::instance().setValue(ThemeMode::Light);
        Pal::setBrightness(Brightness::Light);
        prefs.values.clear();
        if (c.stored)
            prefs.values.insert(kKey, *c.stored);
        prefs.failReads = c.readFails;
        appearance.value = c.platform;

        AppTheme::instance().load();

        EXPECT_EQ(AppTheme::instance().value(), c.mode);
        EXPECT_EQ(Pal::brightness(), c.shown);
        EXPECT_EQ(Pal::page(), c.shown == Brightness::Light ? kLightPage : kDarkPage);
        // Ties the window colour of the built palette to the page colour that views read straight
        // from Pal.
        EXPECT_EQ(buildTheme(Pal::brightness()).color(QPalette::Window), Pal::page());
    }
}

TEST_F(AppThemeTest, SetModeStoresTextAndNotifiesOnlyOnChange)
{
    struct Case {
        ThemeMode from;
        ThemeMode to;
        QString stored;
        int notifications;
    };
    // Choosing the mode already in force sends no notification but still writes its text, as the
    // last two rows show.
    const std::vector<Case> cases{
        {ThemeMode::Dark, ThemeMode::Light, QStringLiteral("light"), 1},
        {ThemeMode::Light, ThemeMode::System, QStringLiteral("system"), 1},
        {ThemeMode::System, ThemeMode::Dark, QStringLiteral("dark"), 1},
        {ThemeMode::Dark, ThemeMode::Dark, QStringLiteral("dark"), 0},
        {ThemeMode::Light, ThemeMode::Light, QStringLiteral("light"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        AppTheme::instance().setValue(c.from);
        // Cleared after the starting mode is set, so text found below was written by setMode() in
        // this row.
        prefs.values.clear();
        QSignalSpy spy(&AppTheme::instance(), &ValueNotifierBase::changed);

        AppTheme::instance().setMode(c.to);

        EXPECT_EQ(AppTheme::instance().value(), c.to);
        EXPECT_EQ(prefs.values.value(kKey), c.stored);
        EXPECT_EQ(spy.count(), c.notifications);
    }
}

TEST_F(AppThemeTest, SetModeWithSameSystemModePicksUpMissedPlatformChange)
{
    AppTheme::instance().setValue(ThemeMode::System);
    // Sets up the state a missed platform change would leave: the mode is System and the platform
    // is Light, but Pal still shows Dark.
    Pal::setBrightness(Brightness::Dark);
    appearance.value = Brightness::Light;
    QSignalSpy spy(&AppTheme::instance(), &ValueNotifierBase::changed);

    AppTheme::instance().setMode(ThemeMode::System);

    EXPECT_TRUE(Pal::isLight());
    // The mode itself did not change, so Pal is corrected without a notification. Code that
    // listens only to changed() does not hear of this correction.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(prefs.values.value(kKey), QStringLiteral("system"));
}

TEST_F(AppThemeTest, FailedWriteStillAppliesMode)
{
    // As with the language, a failed write costs the stored text but not the choice now in force.
    prefs.failWrites = true;
    AppTheme::instance().setMode(ThemeMode::Light);
    EXPECT_EQ(AppTheme::instance().value(), ThemeMode::Light);
    EXPECT_TRUE(Pal::isLight());
}

// The toggle goes by what is on screen, not by the mode. System showing Light becomes an explicit
// Dark, and the next toggle gives Light; it does not return to System.
TEST_F(AppThemeTest, ToggleLooksAtShownBrightnessAndLeavesSystemMode)
{
    appearance.value = Brightness::Light;
    AppTheme::instance().setMode(ThemeMode::System);
    ASSERT_TRUE(Pal::isLight());

    AppTheme::instance().toggleLightDark();
    EXPECT_EQ(AppTheme::instance().value(), ThemeMode::Dark);
    EXPECT_EQ(prefs.values.value(kKey), QStringLiteral("dark"));
    EXPECT_FALSE(Pal::isLight());

    AppTheme::instance().toggleLightDark();
    EXPECT_EQ(AppTheme::instance().value(), ThemeMode::Light);
    EXPECT_TRUE(Pal::isLight());
}

TEST_F(AppThemeTest, ResolveBrightnessFollowsPlatformOnlyInSystemMode)
{
    // resolveBrightness() takes the platform's brightness as an argument but reads the mode from
    // the singleton, so setValue() is enough to prepare each check.
    for (const Brightness platform : {Brightness::Light, Brightness::Dark}) {
        AppTheme::instance().setValue(ThemeMode::Light);
        EXPECT_EQ(AppTheme::resolveBrightness(platform), Brightness::Light);
        AppTheme::instance().setValue(ThemeMode::Dark);
        EXPECT_EQ(AppTheme::resolveBrightness(platform), Brightness::Dark);
        AppTheme::instance().setValue(ThemeMode::System);
        EXPECT_EQ(AppTheme::resolveBrightness(platform), platform);
    }
}

TEST_F(AppThemeTest, PalServesSetOfCurrentBrightnessWithGreenAsAccent)
{
    const std::vector<std::pair<Brightness, QColor>> sets{
        {Brightness::Light, kLightPage},
        {Brightness::Dark, kDarkPage},
    };
    for (const auto &[brightness, page] : sets) {
        Pal::setBrightness(brightness);
        EXPECT_EQ(Pal::isLight(), brightness == Brightness::Light);
        EXPECT_EQ(Pal::page(), page);
        // The green names must stay equal to the accent in both sets, so a new accent colour has
        // to reach both names.
        EXPECT_EQ(Pal::green(), Pal::accent());
        EXPECT_EQ(Pal::greenText(), Pal::accentText());
        EXPECT_EQ(Pal::accent().alpha(), 255);
    }
    Pal::setBrightness(Brightness::Light);
    // Kept as a copy, so it still holds the light accent after Pal switches to Dark. The two sets
    // must differ, or the checks above could pass with one set serving both.
    const QColor lightAccent = Pal::accent();
    Pal::setBrightness(Brightness::Dark);
    EXPECT_NE(Pal::accent(), lightAccent);
}

TEST_F(AppThemeTest, BuildThemeMapsPaletteWithoutTouchingCurrentBrightness)
{
    // The current brightness is the opposite of the one built, so a buildTheme() that switched Pal
    // and left it switched would be caught by the next check.
    Pal::setBrightness(Brightness::Dark);
    const QPalette light = buildTheme(Brightness::Light);
    EXPECT_EQ(Pal::brightness(), Brightness::Dark);
    EXPECT_EQ(light.color(QPalette::Window), kLightPage);
    EXPECT_EQ(light.color(QPalette::Base), kLightPage);
    EXPECT_EQ(light.color(QPalette::Highlight), QColor(0x6D, 0x4A, 0xFF));
    EXPECT_EQ(light.color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_EQ(light.color(QPalette::Link), QColor(0x2B, 0x6C, 0xB0));
    // The brightness argument alone picks the colours, here for the text of the dark set.
    EXPECT_EQ(buildTheme(Brightness::Dark).color(QPalette::Text), QColor(0xE4, 0xE4, 0xE9));
}

TEST_F(AppThemeTest, ApplyThemeGivesMenusAndDialogsTheirOwnSurfaces)
{
    applyTheme(Brightness::Light);
    QMenu menu;
    QDialog dialog;
    // A QMessageBox is a QDialog, so it should take the dialog surface without a palette entry of
    // its own.
    QMessageBox box;
    // Class palettes apply once a widget is polished, as it is before showing.
    for (QWidget *widget : std::initializer_list<QWidget *>{&menu, &dialog, &box})
        widget->ensurePolished();
    // In the light theme menus and dialogs are white, which sets them apart from the slightly grey
    // page.
    EXPECT_EQ(menu.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));

    applyTheme(Brightness::Dark);
    // Widgets that already exist pick up class palettes from posted events.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), kDarkPage);
    // In the dark theme the menu, the dialog and the page have three different colours, so a
    // mix-up between the surfaces shows here even where the light theme would hide it.
    EXPECT_EQ(menu.palette().color(QPalette::Window), QColor(0x23, 0x23, 0x2B));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0x12, 0x12, 0x17));
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0x12, 0x12, 0x17));
}

} // namespace
