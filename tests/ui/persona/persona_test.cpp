/*
 * Checks the persona feature from its pure rules up to the widgets that use them. Colours,
 * pictures, chip choice, tile clicks and tilt are tested as plain calls with expected values; the
 * picker dialog and the showcase stage are then built, clicked and measured. The stage reports
 * through callbacks, which the tests point at a shared record of calls, so a click is judged by
 * what lands there. Geometry is read from the stage itself, and clicks go to the rectangles it
 * reports.
 */
#include "app/ui/persona/mbti_avatar.h"
#include "app/ui/persona/mbti_family_colors.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/persona/persona_showcase_stage.h"
#include "tests/ui/editor_pane_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The title doubles as the uuid, so titles should differ within one list. Larger updatedAt values
// are newer.
MemoryItem card(const QString &title, qint64 updatedAt, bool pinned = false)
{
    MemoryItem item;
    item.uuid = title;
    item.title = title;
    item.updatedAt = updatedAt;
    item.pinned = pinned;
    return item;
}

QStringList labels(const QList<OrbitChipData> &chips)
{
    QStringList texts;
    for (const OrbitChipData &chip : chips)
        texts << chip.label;
    return texts;
}

class PersonaTest : public UiFixture {};

// ---- Colours, pictures and the picker ----

TEST_F(PersonaTest, FamilyColoursFollowTheTheme)
{
    Pal::setBrightness(Brightness::Light);
    const MbtiFamilyColors analyst = mbtiFamilyColors(MbtiFamily::Analyst);
    EXPECT_EQ(analyst.fill, Pal::accentTint());
    EXPECT_EQ(analyst.foreground, Pal::accentText());
    // rgb() leaves out the alpha, so the hue is compared here and the transparency on its own
    // below. The tolerance there allows for alpha being stored as an integer.
    EXPECT_EQ(analyst.border.rgb(), Pal::accentText().rgb());
    EXPECT_NEAR(analyst.border.alphaF(), 0.35, 0.01);
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Sentinel).foreground, Pal::link());
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Explorer).foreground, Pal::goldText());
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Diplomat).fill, QColor(0xECFDF5));

    Pal::setBrightness(Brightness::Dark);
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Analyst).fill, Pal::accentTint());
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Sentinel).foreground, Pal::link());
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Explorer).fill, QColor(0x2B2314));
    EXPECT_EQ(mbtiFamilyColors(MbtiFamily::Explorer).border.rgb(), Pal::gold().rgb());
    // Compares what the dark theme gives now with the light colours asked for by name, which
    // catches a family that ignores the theme.
    for (MbtiFamily family : {MbtiFamily::Analyst, MbtiFamily::Diplomat, MbtiFamily::Sentinel, MbtiFamily::Explorer})
        EXPECT_NE(mbtiFamilyColors(family), mbtiFamilyColorsFor(family, Brightness::Light));
}

TEST_F(PersonaTest, EveryPersonaHasItsSquarePictureUnderItsLowerCaseCode)
{
    // The code is trimmed and lower-cased before it becomes a file name.
    EXPECT_TRUE(mbtiAvatarPath(u" INTJ "_s).endsWith(u"assets/mbti/intj.png"_s));
    for (const MbtiProfile &profile : mbtiProfiles()) {
        const QPixmap picture = mbtiAvatarPicture(profile.code);
        ASSERT_FALSE(picture.isNull()) << profile.code.toStdString();
        EXPECT_EQ(picture.width(), picture.height());
    }
    EXPECT_TRUE(mbtiAvatarPicture(u"XXXX"_s).isNull());
}

TEST_F(PersonaTest, PickerOpensOnTheStoredCodeAndAnswersAsAsked)
{
    showEnglish(true);
    // `stored` is what the dialog is given, `selected` what it makes of it. The clear button
    // depends on something being stored, not on its being valid: "ABCD" selects no tile yet can be
    // cleared, while an empty code counts as nothing stored.
    struct Case {
        const char *name;
        std::optional<QString> stored;
        std::optional<QString> selected;
        bool clearShown;
    };
    const QList<Case> cases = {
        {"lower case with a trailing space", u"intj "_s, u"INTJ"_s, true},
        {"a code outside the table", u"ABCD"_s, std::nullopt, true},
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"an empty code", QString(), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MbtiPickerDialog dialog(c.stored);
        EXPECT_EQ(dialog.selectedCode(), c.selected);
        EXPECT_EQ(dialog.clearButton() != nullptr, c.clearShown);
        EXPECT_EQ(dialog.useButton()->isEnabled(), c.selected.has_value());
        EXPECT_EQ(!dialog.hintBox()->isHidden(), c.selected.has_value());
        // Counting the checked tiles catches a second tile left checked, which selectedCode()
        // alone would not reveal.
        int checked = 0;
        for (MbtiTile *tile : dialog.tiles())
            checked += tile->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, c.selected ? 1 : 0);
    }

    MbtiPickerDialog dialog(u"intj "_s);
    EXPECT_EQ(dialog.hintLabel()->text(), u"INTJ · Architect: "_s + mbtiByCode(u"INTJ"_s)->agentHintEn);
    QStringList order;
    for (MbtiTile *tile : dialog.tiles())
        order << tile->profile().code;
    EXPECT_EQ(order.join(u' '), u"INTJ INTP ENTJ ENTP INFJ INFP ENFJ ENFP ISTJ ISFJ ESTJ ESFJ ISTP ISFP ESTP ESFP"_s);
    // Index 5 is INFP in the order checked just above. The second click must not uncheck it, or
    // the use button would have no code to return.
    dialog.tiles().at(5)->click();
    dialog.tiles().at(5)->click();
    EXPECT_EQ(dialog.selectedCode(), u"INFP"_s) << "a click on the selected tile keeps it";
    dialog.useButton()->click();
    EXPECT_EQ(dialog.result(), u"INFP"_s);

    // Cancelling answers with no value even though a tile was clicked, so a caller can tell "leave
    // it as it was" from a choice.
    MbtiPickerDialog cancelled(std::nullopt);
    cancelled.tiles().first()->click();
    cancelled.cancelButton()->click();
    EXPECT_EQ(cancelled.result(), std::nullopt);

    // Clearing answers with a value that holds an empty string, which is different from the
    // missing value of a cancel.
    MbtiPickerDialog cleared(u"ABCD"_s);
    cleared.clearButton()->click();
    EXPECT_EQ(cleared.result(), QString());
}

TEST_F(PersonaTest, PickerThroughItsFunctionGivesTheCodeInUpperCase)
{
    QWidget host;
    host.resize(800, 700);
    host.show();
    // The coroutine runs at once up to its first wait, so the dialog already exists as a child of
    // the host on the next line. The task is awaited only after the click; waiting sooner would
    // block with nobody to answer.
    QCoro::Task<std::optional<QString>> picking = showMbtiPickerDialog(&host, u" enfp"_s);
    auto *dialog = host.findChild<MbtiPickerDialog *>();
    ASSERT_TRUE(dialog);
    dialog->useButton()->click();
    EXPECT_EQ(TestCoro::wait(std::move(picking)), u"ENFP"_s);
}

// ---- Stage rules ----

TEST_F(PersonaTest, OrbitChipsPreferPinnedThenNewestCardsElseKeywords)
{
    const MbtiProfile *intj = mbtiByCode(u"INTJ"_s);
    // Four cards for three places. The pinned one leads despite its time of 0, then 9 and 5
    // follow, and the card with time 1 drops out.
    const QList<MemoryItem> many = {card(u"old"_s, 1), card(u"pinned but oldest"_s, 0, true), card(u"new"_s, 9),
                                    card(u"mid"_s, 5)};
    struct Case {
        const char *name;
        QList<MemoryItem> items;
        const MbtiProfile *profile;
        QStringList labels;
    };
    // Cards win over keywords even when a profile is given. Labels are cut after ten characters as
    // a reader sees them, so a flag made of two code points, or a letter with a combining accent,
    // takes one place.
    const QList<Case> cases = {
        {"pinned first, then newest, three at most", many, intj, {u"pinned but…"_s, u"new"_s, u"mid"_s}},
        {"one card is one chip, no add chip", {card(u"0123456789"_s, 1)}, nullptr, {u"0123456789"_s}},
        {"eleven characters are cut to ten", {card(u"0123456789A"_s, 1)}, intj, {u"0123456789…"_s}},
        // Ten emoji are twenty UTF-16 units: whole, and an eleventh is cut
        // after the tenth, never inside one.
        {"ten emoji stay whole", {card(u"😀"_s.repeated(10), 1)}, nullptr, {u"😀"_s.repeated(10)}},
        {"an emoji at the cut is kept whole", {card(u"123456789😀x"_s, 1)}, nullptr, {u"123456789😀…"_s}},
        {"a letter with its accent counts once", {card(u"e\u0301"_s.repeated(10), 1)}, nullptr,
         {u"e\u0301"_s.repeated(10)}},
        {"a flag is one character", {card(u"🇨🇳"_s.repeated(11), 1)}, nullptr, {u"🇨🇳"_s.repeated(10) + u"…"_s}},
        {"a profile without cards: two keywords and the add chip", {}, intj,
         {u"系统推演"_s, u"第一性原理"_s, u"+ 写第一条记忆"_s}},
        {"no profile, no cards: the add chip alone", {}, nullptr, {u"+ 写第一条记忆"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(resolveOrbitChips(c.items, c.profile)), c.labels);
    }
    // The keyword chips lead to the picker and are filled; the last one asks for a new card and is
    // not.
    const QList<OrbitChipData> keywords = resolveOrbitChips({}, intj);
    EXPECT_EQ(keywords.at(0).action, OrbitChipAction::PickMbti);
    EXPECT_TRUE(keywords.at(0).isFilled);
    EXPECT_EQ(keywords.at(2).action, OrbitChipAction::AddItem);
    EXPECT_FALSE(keywords.at(2).isFilled);
    EXPECT_EQ(resolveOrbitChips(many, nullptr).first().item->title, u"pinned but oldest"_s);
}

TEST_F(PersonaTest, TileClicksFilterClearOrAskForACard)
{
    using K = MemoryItemKind;
    using A = TileClick::Action;
    // The arguments are the tile's kind, its number of cards and the active filter. With no cards
    // the tile asks for one, even while its own kind is the filter, as the second check shows.
    EXPECT_EQ(tileClick(K::Principle, 0, std::nullopt), (TileClick{A::AddItem, K::Principle}));
    EXPECT_EQ(tileClick(K::Principle, 0, K::Principle), (TileClick{A::AddItem, K::Principle}));
    EXPECT_EQ(tileClick(K::Example, 2, std::nullopt), (TileClick{A::Filter, K::Example}));
    EXPECT_EQ(tileClick(K::Example, 2, K::Knowledge), (TileClick{A::Filter, K::Example}));
    // A click on the kind already filtered gives a filter action without a kind, which means show
    // all.
    EXPECT_EQ(tileClick(K::Example, 2, K::Example), (TileClick{A::Filter, std::nullopt}));
}

TEST_F(PersonaTest, LayoutSwitchesAt720AndTiltEasesBackFlat)
{
    EXPECT_FALSE(PersonaStageLayout::forWidth(719).wide);
    EXPECT_EQ(PersonaStageLayout::forWidth(719).minimumHeight, 540);
    EXPECT_TRUE(PersonaStageLayout::forWidth(720).wide);
    EXPECT_EQ(PersonaStageLayout::forWidth(720).minimumHeight, 348);

    PersonaTilt tilt;
    // A size with no width is refused and leaves the tilt untouched, since a position cannot be
    // related to it.
    EXPECT_FALSE(tilt.pointerMoved({10, 10}, {0, 348}));
    EXPECT_FALSE(tilt.hovering());
    // The point lies beyond the right edge and above the top, so both axes end at their limits.
    ASSERT_TRUE(tilt.pointerMoved({1000, -50}, {800, 348}));
    EXPECT_EQ(tilt.target(), QPointF(1, -1)) << "clamped";
    EXPECT_TRUE(tilt.hovering());
    tilt.tick();
    // Each tick covers 0.085 of the distance still open: from 0 towards 1 that is 0.085.
    EXPECT_DOUBLE_EQ(tilt.current().x(), 0.085);
    tilt.pointerLeft();
    EXPECT_FALSE(tilt.hovering()) << "the spotlight goes at once";
    tilt.tick();
    // With the target back at 0, the next tick takes 0.085 of 0.085 away and leaves about 0.0778.
    EXPECT_DOUBLE_EQ(tilt.current().x(), 0.085 * (1 - 0.085)) << "the tilt eases back by the same fraction";
}

// ---- The stage ----

struct Calls {
    int pick = 0;
    int editScene = 0;
    QList<std::optional<MemoryItemKind>> filters;
    QList<MemoryItemKind> adds;
    QStringList edits;
};

// The callbacks keep a reference to `calls`, so it must outlive the stage. The tests declare it
// before the stage or its host, which makes it the last to be destroyed. The three counts and the
// filter stay at their defaults unless a test sets them.
PersonaShowcaseStageData stageData(const QString &mbti, Calls &calls, QList<MemoryItem> items = {})
{
    PersonaShowcaseStageData data;
    data.scene.name = u"关于我"_s;
    // Blank but not empty: the stage must treat spaces as no summary and show its placeholder
    // text.
    data.scene.summary = u"   "_s;
    data.scene.mbti = mbti;
    data.activeItems = std::move(items);
    data.onPickMbti = [&calls] { ++calls.pick; };
    data.onEditScene = [&calls] { ++calls.editScene; };
    data.onFilterKind = [&calls](std::optional<MemoryItemKind> kind) { calls.filters.append(kind); };
    data.onAddItem = [&calls](MemoryItemKind kind) { calls.adds.append(kind); };
    data.onEditItem = [&calls](const MemoryItem &item) { calls.edits.append(item.title); };
    return data;
}

// The position is in the widget's own coordinates and is rounded to a whole pixel.
void clickAt(QWidget *widget, QPointF at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.toPoint());
}

TEST_F(PersonaTest, StageWithoutAKnownPersonaShowsTheEmptyOrbAndTheAddChip)
{
    // A missing code and one outside the table must look and behave alike.
    for (const QString &code : {QString(), u"ABCD"_s}) {
        Calls calls;
        PersonaShowcaseStage stage(stageData(code, calls));
        stage.resize(900, 400);
        stage.show();
        EXPECT_EQ(stage.profile(), nullptr);
        EXPECT_EQ(stage.badge(), nullptr);
        EXPECT_EQ(stage.hintLabel(), nullptr);
        EXPECT_EQ(stage.pickButtonText(), u"唤醒数字分身"_s);
        EXPECT_EQ(labels(stage.chips()), QStringList({u"+ 写第一条记忆"_s}));
        EXPECT_EQ(stage.summaryLabel()->text(), u"点击补充一句话定位：你的背景、长期关注点与通用原则…"_s);
        EXPECT_EQ(stage.countLabel()->text(), u"0 条记忆已注入"_s);

        clickAt(&stage, stage.chipRect(0).center());
        // No tile was involved, so the add chip supplies a kind of its own: knowledge.
        EXPECT_EQ(calls.adds, QList<MemoryItemKind>({MemoryItemKind::Knowledge}));
        clickAt(&stage, stage.figureRect().center());
        clickAt(&stage, stage.pickButtonRect().center());
        // The empty figure and the button both lead to the picker, one call each.
        EXPECT_EQ(calls.pick, 2);
        clickAt(stage.summaryLine(), QPointF(5, 5));
        EXPECT_EQ(calls.editScene, 1);
    }
}

TEST_F(PersonaTest, StageOfAPersonaRoutesEveryClick)
{
    Calls calls;
    PersonaShowcaseStageData data = stageData(u" intj"_s, calls, {card(u"Prefers short answers"_s, 3)});
    // These counts drive the tiles and differ from the card list on purpose: they add up to 3,
    // while the count label checked below says 1 because it follows the list.
    data.knowledgeCount = 1;
    data.principleCount = 0;
    data.exampleCount = 2;
    data.activeFilter = MemoryItemKind::Example;
    PersonaShowcaseStage stage(std::move(data));
    stage.resize(900, 400);
    stage.show();
    ASSERT_TRUE(stage.profile());
    EXPECT_EQ(stage.profile()->code, u"INTJ"_s);
    ASSERT_TRUE(stage.badge());
    EXPECT_EQ(stage.pickButtonText(), u"切换形象"_s);
    EXPECT_EQ(stage.hintLabel()->text(), stage.profile()->agentHintZh);
    EXPECT_EQ(stage.countLabel()->text(), u"1 条记忆已注入"_s);
    EXPECT_EQ(labels(stage.chips()), QStringList({u"Prefers sh…"_s}));
    EXPECT_TRUE(stage.stageLayout().wide);

    clickAt(&stage, stage.chipRect(0).center());
    // The chip's label is cut, but the callback receives the card with its full title.
    EXPECT_EQ(calls.edits, QStringList({u"Prefers short answers"_s}));
    clickAt(stage.badge(), QPointF(4, 4));
    EXPECT_EQ(calls.pick, 1);

    // knowledge: switch to it; principle: none yet; example: selected, so
    // clear the filter.
    for (QAbstractButton *tile : stage.tiles())
        tile->click();
    EXPECT_EQ(calls.filters, (QList<std::optional<MemoryItemKind>>{MemoryItemKind::Knowledge, std::nullopt}));
    EXPECT_EQ(calls.adds, QList<MemoryItemKind>({MemoryItemKind::Principle}));
}

// Just below 720 the figure stands above the panel; from 720 on it stands
// beside it, in 11 shares to the panel's 12. The page lays the stage out at
// its minimum height, which follows.
TEST_F(PersonaTest, StageSwitchesItsLayoutAt720)
{
    Calls calls;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *stage = new PersonaShowcaseStage(stageData(u"INTJ"_s, calls), &host);
    column->addWidget(stage);
    // The stretch takes the spare part of the 900 pixels; without it the stage would grow and its
    // height would say nothing about the minimum.
    column->addStretch(1);
    host.show();
    int narrowHeight = 0;
    // Goes back to 719 at the end, so that the switch is checked in both directions. The first
    // pass must be a narrow one because the wide pass compares itself with narrowHeight.
    for (const int width : {719, 720, 719}) {
        SCOPED_TRACE(width);
        host.resize(width, 900);
        // A changed minimum height reaches the column through a posted layout request. Handling it
        // here makes the sizes below the final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ASSERT_EQ(stage->width(), width);
        const QRectF figure = stage->figureArea();
        const QRect panel = stage->identityPanel()->geometry();
        if (width < 720) {
            EXPECT_FALSE(stage->stageLayout().wide);
            EXPECT_EQ(figure.height(), 270);
            // The tolerance of 1 covers whole-pixel widget geometry against the figure's
            // fractional rectangle.
            EXPECT_NEAR(panel.top(), figure.bottom() + 18, 1) << "the panel below the figure";
            EXPECT_NEAR(panel.width(), figure.width(), 1);
            EXPECT_GE(stage->height(), 540);
            narrowHeight = stage->height();
        } else {
            EXPECT_TRUE(stage->stageLayout().wide);
            EXPECT_EQ(figure.height(), 296);
            EXPECT_NEAR(panel.left(), figure.right() + 24, 1) << "the panel beside the figure";
            EXPECT_NEAR(figure.width() / panel.width(), 11.0 / 12.0, 0.01);
            EXPECT_GE(stage->height(), 348);
            // 540 - 348 = 192, so anything the stage needs beyond its minimum must be the same in
            // both layouts.
            EXPECT_EQ(stage->height(), narrowHeight - (540 - 348)) << "the wide stage is lower by the difference";
        }
    }
}

TEST_F(PersonaTest, StageAnimatesOnlyWhileShownAndNotMinimised)
{
    Calls calls;
    QWidget window;
    window.resize(900, 420);
    auto *stage = new PersonaShowcaseStage(stageData(u"ENFP"_s, calls), &window);
    // The window has no layout, so the stage needs its size set by hand.
    stage->resize(900, 400);
    EXPECT_FALSE(stage->isAnimating()) << "nothing runs before it is shown";
    window.show();
    // Showing the window also shows its child, and that is what starts the animation.
    EXPECT_TRUE(stage->isAnimating());

    stage->hide();
    EXPECT_FALSE(stage->isAnimating());
    stage->show();
    EXPECT_TRUE(stage->isAnimating());

    window.setWindowState(Qt::WindowMinimized);
    // Lets the window state change be delivered before the animation is looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(stage->isAnimating());
    window.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stage->isAnimating());

    // Hiding the window hides the stage with it, although hide() was not called on the stage
    // itself.
    window.hide();
    EXPECT_FALSE(stage->isAnimating());
}

TEST_F(PersonaTest, PointerTiltsTheStageWhichEasesBackAfterItLeaves)
{
    Calls calls;
    PersonaShowcaseStage stage(stageData(u"ISTJ"_s, calls));
    stage.resize(900, 400);
    stage.show();
    // Sends the move straight to the widget, so the result does not depend on where the real
    // pointer is. No button is pressed: plain hovering has to be enough.
    const auto move = [](QWidget *widget, QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    move(&stage, QPointF(880, 20));
    ASSERT_TRUE(stage.tilt().hovering());
    EXPECT_GT(stage.tilt().target().x(), 0.9);
    // The event goes to a child and its position counts from the child's corner. The stage has to
    // convert it, and the target changes to suit the tile's place instead of staying near the
    // right edge.
    move(stage.tiles().first(), QPointF(2, 2));
    EXPECT_TRUE(stage.tilt().hovering()) << "the panel's parts still count as the stage";
    EXPECT_LT(stage.tilt().target().x(), 0.9);
    // A leave sent to the stage itself ends hovering and sets the target to flat; the current tilt
    // then follows tick by tick.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&stage, &leave);
    EXPECT_FALSE(stage.tilt().hovering());
    EXPECT_EQ(stage.tilt().target(), QPointF(0, 0));
}

} // namespace
