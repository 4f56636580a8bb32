/*
 * Draws a persona as an animated stage: a floating figure with drifting chips beside or above a
 * panel of ordinary widgets. A looping animation drives _tickParallax(), which moves the tilt on
 * and asks for repaints at a limited rate. paintEvent() takes the current _frame(), compares keys
 * made from it with those of its stored pictures and remakes the ones out of date. figureRect(),
 * chipRect() and pickButtonRect() serve both drawing and hit testing. The loop runs while the
 * stage is shown in a window that is not minimised, and what the user does leaves through the
 * callbacks in m_data.
 */
#include "app/ui/persona/persona_showcase_stage.h"

#include "app/common/trim_text.h"
#include "app/data/memory/mbti.h"
#include "app/ui/widgets/click_area.h"
#include "app/ui/widgets/line_glyph.h"
#include "app/ui/persona/mbti_avatar.h"
#include "app/ui/persona/mbti_family_colors.h"
#include "app/ui/theme/color_opacity.h"
#include "app/ui/theme/pal.h"
#include "app/ui/persona/persona_stage_painters.h"
#include "app/ui/theme/ui_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr double _radius = 20;
// Room around the stage box for its shadow, which falls 14 below it.
constexpr int _shadowSide = 10;
constexpr int _shadowTop = 4;
// The widest shadow ring in _makeBox() grows by 18: it reaches 9 past the sides and 14 + 6 = 20
// below the box, so margins of 10 and 22 hold it. A larger shadow needs larger margins here.
constexpr int _shadowBottom = 22;
constexpr int _panelPad = 22;
constexpr int _pictureSize = 196;
constexpr int _glowSize = 170;
constexpr int _orbSize = 148;
constexpr int _chipHeight = 28;
// How far the figure side's parts reach past its area: the chips' drift and
// shadows, and the tilt's shift of the whole stage.
constexpr int _figureReach = 40;
// Room around a chip's or the button's picture for its shadow and glow.
constexpr int _partMargin = 8;

const QString kCountSuffix = u" 条记忆已注入"_s;
const QString kSummaryPlaceholder = u"点击补充一句话定位：你的背景、长期关注点与通用原则…"_s;

// One of the three kind tiles: a dot, the count (or "+") and the label.
class DimensionTile final : public QAbstractButton {
public:
    // The colour comes as a function and is asked for at each paint, so a theme change needs no
    // more than an update() of the tile.
    DimensionTile(const QString &label, int count, bool selected, std::function<QColor()> key)
        : m_count(count)
        , m_selected(selected)
        , m_key(std::move(key))
    {
        setText(label);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(58);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {96, 58}; }
    bool isSelected() const { return m_selected; }
    // What the tile shows at its right: the count, or "+" for none.
    QString countText() const { return m_count > 0 ? QString::number(m_count) : u"+"_s; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor key = m_key();
        const bool light = Pal::isLight();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_selected) {
            painter.setBrush(withOpacity(key, light ? 0.12 : 0.22));
            painter.setPen(QPen(withOpacity(key, 0.55), 1));
        } else {
            painter.setBrush(withOpacity(Pal::card(), light ? 0.72 : 0.45));
            painter.setPen(QPen(withOpacity(Pal::border(), 0.75), 1));
        }
        painter.drawRoundedRect(box, 12, 12);

        painter.setPen(Qt::NoPen);
        // A kind without items swaps the accents: its dot is dimmed, while the "+" takes the key
        // colour below.
        painter.setBrush(m_count > 0 ? key : Pal::dim());
        painter.drawEllipse(QPointF(15, 17), 3, 3);
        painter.setFont(fontWithPixelSize(font(), 15, QFont::Bold));
        painter.setPen(m_count > 0 ? Pal::textStrong() : key);
        // In a tile 96 wide this box runs from 24 to 84, clear of the dot, which ends at 18.
        painter.drawText(QRectF(24, 6, width() - 36, 22), Qt::AlignRight | Qt::AlignVCenter, countText());
        const QFont labelFont = fontWithPixelSize(font(), 12);
        painter.setFont(labelFont);
        painter.setPen(m_selected ? Pal::textStrong() : Pal::meta());
        const QString label = QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, width() - 24);
        painter.drawText(QRectF(12, 32, width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter, label);
    }

private:
    int m_count;
    bool m_selected;
    std::function<QColor()> m_key;
};

QFont chipFont(const QFont &base)
{
    return fontWithPixelSize(base, 12, QFont::Medium);
}

QFont buttonFont(const QFont &base)
{
    return fontWithPixelSize(base, 12, QFont::Medium);
}

} // namespace

// data is moved from here, so the later initialisers read m_data. C++ initialises members in the
// order of their declaration, so m_data must be declared before m_profile, and m_profile before
// m_chips. m_profile is null for a code that matches no persona; the stage then shows the empty
// orb, without a badge or a hint.
PersonaShowcaseStage::PersonaShowcaseStage(PersonaShowcaseStageData data, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_profile(mbtiByCode(m_data.scene.mbti))
    , m_chips(resolveOrbitChips(m_data.activeItems, m_profile))
{
    setObjectName(u"PersonaShowcaseStage"_s);
    // Without tracking, move events would come only while a button is held, and neither the tilt
    // nor the cursor would follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_loop = new QVariantAnimation(this);
    m_loop->setStartValue(0.0);
    m_loop->setEndValue(1.0);
    m_loop->setDuration(loopMs);
    // Minus one repeats the loop without end; _updateRunning() is what pauses it.
    m_loop->setLoopCount(-1);
    connect(m_loop, &QVariantAnimation::valueChanged, this, &PersonaShowcaseStage::_tickParallax);

    _buildIdentityPanel();
    _styleIdentityPanel();
    // The real width is not known yet. resizeEvent() replaces this with the height for the actual
    // layout.
    setMinimumHeight(PersonaStageLayout::forWidth(0).minimumHeight + _shadowTop + _shadowBottom);
}

PersonaShowcaseStage::~PersonaShowcaseStage()
{
    // The loop is a child, deleted by the base class after this class's own members are gone.
    // Stopping it here makes sure no tick reaches them in between.
    m_loop->stop();
}

bool PersonaShowcaseStage::isAnimating() const
{
    return m_loop->state() == QAbstractAnimation::Running;
}

void PersonaShowcaseStage::_buildIdentityPanel()
{
    // Builds the widgets once. Colours and fonts are left to _styleIdentityPanel(), so a theme
    // change can restyle the same widgets. Without a profile the badge, its labels and the hint
    // stay null, and later code has to check for that.
    m_panel = new QWidget(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(_panelPad, _panelPad, _panelPad, _panelPad);
    column->setSpacing(10);
    column->addStretch(1);

    auto *badges = new QHBoxLayout();
    badges->setSpacing(8);
    if (m_profile) {
        // The callback is looked up at the click and may be unset; calling an empty std::function
        // would throw.
        m_badge = new ClickArea([this] {
            if (m_data.onPickMbti)
                m_data.onPickMbti();
        });
        m_badge->setObjectName(u"PersonaBadge"_s);
        auto *pill = new QHBoxLayout(m_badge);
        pill->setContentsMargins(10, 4, 12, 4);
        pill->setSpacing(6);
        m_badgeCode = new QLabel(m_profile->code);
        m_badgeTitle = new QLabel(m_profile->title());
        pill->addWidget(m_badgeCode);
        pill->addWidget(m_badgeTitle);
        badges->addWidget(m_badge);
    }
    m_count = new QLabel(QString::number(m_data.activeItems.size()) + kCountSuffix);
    m_count->setObjectName(u"PersonaCount"_s);
    badges->addWidget(m_count);
    badges->addStretch(1);
    column->addLayout(badges);

    m_name = new QLabel(m_data.scene.name);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    column->addWidget(m_name);

    m_summaryLine = new ClickArea([this] {
        if (m_data.onEditScene)
            m_data.onEditScene();
    });
    auto *summaryRow = new QHBoxLayout(m_summaryLine);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(6);
    // Trimmed just for the test: a summary of spaces counts as empty and shows the placeholder,
    // while other text is shown as stored. _styleIdentityPanel() makes the same test to choose the
    // colour, so the two must stay alike.
    const QString summary = trimText(m_data.scene.summary);
    m_summary = new QLabel(summary.isEmpty() ? kSummaryPlaceholder : m_data.scene.summary);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    summaryRow->addWidget(m_summary, 1);
    auto *pencil = new LineGlyph(LineGlyphKind::Pencil, 14);
    pencil->setObjectName(u"PersonaPencil"_s);
    summaryRow->addWidget(pencil, 0, Qt::AlignTop);
    column->addWidget(m_summaryLine);

    if (m_profile) {
        m_hint = new QLabel(m_profile->agentHint());
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->setWordWrap(true);
        column->addWidget(m_hint);
    }

    auto *tiles = new QHBoxLayout();
    tiles->setSpacing(10);
    tiles->addWidget(_dimensionTile(MemoryItemKind::Knowledge, u"关于我"_s, m_data.knowledgeCount));
    tiles->addWidget(_dimensionTile(MemoryItemKind::Principle, u"沟通与原则"_s, m_data.principleCount));
    tiles->addWidget(_dimensionTile(MemoryItemKind::Example, u"代表样本"_s, m_data.exampleCount));
    column->addSpacing(4);
    column->addLayout(tiles);
    column->addStretch(1);

    // The stage tilts toward the pointer also while it is over the panel.
    for (QWidget *child : m_panel->findChildren<QWidget *>()) {
        // Runs after the panel is filled, since a widget added later would be missed.
        // findChildren() goes down the whole tree, so the labels inside the badge and the summary
        // line are covered too.
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    m_panel->setMouseTracking(true);
    m_panel->installEventFilter(this);
}

QAbstractButton *PersonaShowcaseStage::_dimensionTile(MemoryItemKind kind, const QString &label, int count)
{
    // Whether the tile is selected is fixed when it is made, while its colour is asked for at each
    // paint.
    auto *tile = new DimensionTile(label, count, m_data.activeFilter == kind, [this] { return _key(); });
    tile->setObjectName(memoryItemKindName(kind));
    connect(tile, &QAbstractButton::clicked, this, [this, kind, count] {
        // tileClick() decides from the kind, the count and the active filter what a click means.
        // Adding uses the tile's own kind; filtering passes on click.kind, which is the answer of
        // tileClick() and need not be the tile's kind.
        const TileClick click = tileClick(kind, count, m_data.activeFilter);
        if (click.action == TileClick::Action::AddItem) {
            if (m_data.onAddItem)
                m_data.onAddItem(kind);
        } else if (m_data.onFilterKind) {
            m_data.onFilterKind(click.kind);
        }
    });
    m_tiles.append(tile);
    return tile;
}

void PersonaShowcaseStage::_styleIdentityPanel()
{
    if (m_badge) {
        const MbtiFamilyColors colors = mbtiFamilyColors(m_profile->family);
        // The plain name() writes the fill without its alpha; the border keeps its own through
        // HexArgb.
        m_badge->setStyleSheet(u"#PersonaBadge { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            colors.fill.name(), colors.border.name(QColor::HexArgb)));
        QFont code = fontWithPixelSize(font(), 12, QFont::Bold);
        code.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        m_badgeCode->setFont(code);
        QPalette codePalette = m_badgeCode->palette();
        codePalette.setColor(QPalette::WindowText, colors.foreground);
        m_badgeCode->setPalette(codePalette);
        styleText(m_badgeTitle, Pal::text(), 12);
    }
    m_count->setStyleSheet(
        u"#PersonaCount { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 3px 9px;"
        u" font-size: 11px; }"_s.arg(Pal::meta().name(), withOpacity(Pal::card(), 0.6).name(QColor::HexArgb),
                                     withOpacity(Pal::border(), 0.8).name(QColor::HexArgb)));
    styleText(m_name, Pal::textStrong(), 26, QFont::Bold);
    const bool placeholder = trimText(m_data.scene.summary).isEmpty();
    styleText(m_summary, placeholder ? Pal::dim() : Pal::text(), 13);
    // The pencil is not kept in a member but found by its type, so it should stay the one
    // LineGlyph in the summary line.
    if (auto *pencil = m_summaryLine->findChild<LineGlyph *>())
        pencil->setColor(Pal::meta());
    if (m_hint)
        styleText(m_hint, Pal::meta(), 12);
}

void PersonaShowcaseStage::rebuild()
{
    // Restyles what is there and makes no new widgets. The tiles read their colours while
    // painting, so an update is enough for them.
    _styleIdentityPanel();
    for (QAbstractButton *tile : std::as_const(m_tiles))
        tile->update();
    // An unset look equals no real one, so the next paintEvent() remakes the chips, the button and
    // the figure's pictures.
    m_stillLook.reset();
    update();
}

void PersonaShowcaseStage::changeEvent(QEvent *event)
{
    // The chips are measured with the widget's font, and the still pictures have their texts drawn
    // in. Both are dropped here and made again when next needed.
    if (event->type() == QEvent::FontChange) {
        m_chipSizes.clear();
        m_stillLook.reset();
    }
    QWidget::changeEvent(event);
}

QColor PersonaShowcaseStage::_key() const
{
    // Looked up on each call instead of being stored, so the colour follows the theme. _fill() and
    // _line() work the same way.
    return m_profile ? mbtiFamilyColors(m_profile->family).foreground : Pal::accentText();
}

QColor PersonaShowcaseStage::_fill() const
{
    return m_profile ? mbtiFamilyColors(m_profile->family).fill : Pal::accentTint();
}

QColor PersonaShowcaseStage::_line() const
{
    return m_profile ? mbtiFamilyColors(m_profile->family).border : Pal::border();
}

double PersonaShowcaseStage::_phase() const
{
    // Turns the loop's 0 to 1 into an angle of 0 to 2π. The motions in this class use the sine of
    // 2 * t plus an offset, which is the same at both ends, so nothing jumps when the loop starts
    // over.
    return m_loop->currentValue().toDouble() * 2 * std::numbers::pi;
}

// ---- Layout ----

void PersonaShowcaseStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const PersonaStageLayout layout = stageLayout();
    const int wanted = layout.minimumHeight + _shadowTop + _shadowBottom;
    // Set only when it differs, because a new minimum height can make the parent's layout resize
    // the stage again.
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
    _placeChildren();
}

QRectF PersonaShowcaseStage::_box() const
{
    // A stage of 800 by 400 has its box at (10, 4), 780 wide and 400 - 4 - 22 = 374 high.
    return QRectF(rect()).adjusted(_shadowSide, _shadowTop, -_shadowSide, -_shadowBottom);
}

void PersonaShowcaseStage::_placeChildren()
{
    const PersonaStageLayout layout = stageLayout();
    const QRectF box = _box();
    // Started afresh on each call: adding to the old path would keep the outline of the former
    // size. The fill, the outline and the mask are all made from this shape.
    m_shape = QPainterPath();
    m_shape.addRoundedRect(box, _radius, _radius);
    QRect panel;
    if (layout.wide) {
        // Splits the width without the gap 11 to 12. With 700 and a gap of 10 the figure gets 690
        // * 11 / 23 = 330 and the panel the remaining 360.
        const double figureWidth = (box.width() - layout.gap) * 11.0 / 23.0;
        m_figureArea = QRectF(box.left(), box.center().y() - layout.figureHeight / 2.0, figureWidth,
                              layout.figureHeight);
        panel = QRectF(m_figureArea.right() + layout.gap, box.top(), box.right() - m_figureArea.right() - layout.gap,
                       box.height())
                    .toRect();
    } else {
        // Stacked: the figure takes its fixed height at the top, and the panel gets whatever
        // height is left below the gap.
        m_figureArea = QRectF(box.left(), box.top(), box.width(), layout.figureHeight);
        const double panelTop = m_figureArea.bottom() + layout.gap;
        panel = QRectF(box.left(), panelTop, box.width(), box.bottom() - panelTop).toRect();
    }
    m_panel->setGeometry(panel);
    // The figure side's frames stop short of the panel's text, which is
    // repainted only with the whole box.
    m_animatedArea = m_figureArea.adjusted(-_figureReach, -_figureReach, _figureReach, _figureReach).toAlignedRect() &
                     box.toAlignedRect();
    // The animated part may reach 11 into the panel, half of its padding of 22, so it ends before
    // the panel's contents begin.
    if (layout.wide)
        m_animatedArea.setRight(std::min(m_animatedArea.right(), panel.left() + _panelPad / 2));
    else
        m_animatedArea.setBottom(std::min(m_animatedArea.bottom(), panel.top() + _panelPad / 2));
}

// ---- Running only while seen ----

void PersonaShowcaseStage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at each show, since the stage may have been moved to another window while it was
    // hidden.
    _watchWindow();
    _updateRunning();
}

void PersonaShowcaseStage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _updateRunning();
}

void PersonaShowcaseStage::_watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    // A stage that is itself the window gets its state changes in event() and needs no filter.
    if (top != this)
        top->installEventFilter(this);
}

void PersonaShowcaseStage::_updateRunning()
{
    // Qt counts the widgets of a minimised window as visible, so the window's state is asked as
    // well.
    const bool seen = isVisible() && !window()->isMinimized();
    if (!seen) {
        // Paused, not stopped, so that the motion goes on later from where it stood.
        if (m_loop->state() == QAbstractAnimation::Running)
            m_loop->pause();
        return;
    }
    // resume() works only on a paused loop and start() would begin again at 0, so the two states
    // are told apart. A running loop is left alone.
    if (m_loop->state() == QAbstractAnimation::Paused)
        m_loop->resume();
    else if (m_loop->state() == QAbstractAnimation::Stopped)
        m_loop->start();
}

bool PersonaShowcaseStage::event(QEvent *event)
{
    // Reached when the stage is itself the window; otherwise the filter on the window calls
    // _updateRunning().
    if (event->type() == QEvent::WindowStateChange)
        _updateRunning();
    else if (event->type() == QEvent::Leave)
        _onExit();
    return QWidget::event(event);
}

bool PersonaShowcaseStage::eventFilter(QObject *watched, QEvent *event)
{
    // Two kinds of objects are filtered: the window for its state, and the panel with its children
    // for pointer moves. Moves of the window itself are left out below, as they may lie outside
    // the stage.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) {
        _updateRunning();
    } else if (event->type() == QEvent::MouseMove && watched != m_watchedWindow) {
        // Children report positions in their own coordinates, while _onHover() expects those of
        // the stage.
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *move = static_cast<QMouseEvent *>(event);
        if (widget)
            _onHover(widget->mapTo(this, move->position()));
    }
    // The base class answers false, so the children still get their events and stay clickable.
    return QWidget::eventFilter(watched, event);
}

// ---- Pointer ----

void PersonaShowcaseStage::_onHover(QPointF position)
{
    const bool wasHovering = m_tilt.hovering();
    if (!m_tilt.pointerMoved(position, QSizeF(width(), stageLayout().minimumHeight)))
        return;
    // Entering changes the outline's colour and is shown at once. Later moves just set the tilt's
    // goal, and the loop's ticks bring them to the screen.
    if (!wasHovering)
        update();
}

void PersonaShowcaseStage::_onExit()
{
    const bool wasHovering = m_tilt.hovering();
    m_tilt.pointerLeft();
    // Leaving takes the hover outline away at once; the ticks go on handling the tilt.
    if (wasHovering)
        update();
}

void PersonaShowcaseStage::_tickParallax()
{
    // Runs on each tick, before the frame limit below, so the tilt's speed does not depend on how
    // often the stage is painted.
    m_tilt.tick();
    // The drift is slow: 30 frames a second look the same as 60 and cost
    // half.
    if (m_sinceFrame.isValid() && m_sinceFrame.elapsed() < frameIntervalMs)
        return;
    m_sinceFrame.start();
    // While the box would look the same, the figure side alone is repainted. A new backdrop step,
    // tilt, hover state, size or theme changes the key, and then the whole stage has to follow.
    if (_boxKey(_frame()) == m_boxKey)
        update(m_animatedArea);
    else
        update();
}

void PersonaShowcaseStage::mouseMoveEvent(QMouseEvent *event)
{
    _onHover(event->position());
    const QPointF at = event->position();
    bool overTarget = figureRect().contains(at) || pickButtonRect().contains(at);
    // Stops at the first hit, since for the cursor it does not matter which chip it is.
    for (int i = 0; i < m_chips.size() && !overTarget; ++i)
        overTarget = chipRect(i).contains(at);
    setCursor(overTarget ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void PersonaShowcaseStage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // Chips are drawn in rising order and over the figure. Going backwards and asking them first
    // gives the click to the uppermost chip, and no chip's click falls through to the figure.
    for (int i = int(m_chips.size()) - 1; i >= 0; --i) {
        if (chipRect(i).contains(at)) {
            _clickChip(i);
            return;
        }
    }
    if ((pickButtonRect().contains(at) || figureRect().contains(at)) && m_data.onPickMbti)
        m_data.onPickMbti();
}

void PersonaShowcaseStage::_clickChip(int index)
{
    const OrbitChipData &chip = m_chips.at(index);
    switch (chip.action) {
    case OrbitChipAction::EditItem:
        // The item is checked along with the callback, because the call below dereferences it.
        if (m_data.onEditItem && chip.item)
            m_data.onEditItem(*chip.item);
        break;
    case OrbitChipAction::PickMbti:
        if (m_data.onPickMbti)
            m_data.onPickMbti();
        break;
    case OrbitChipAction::AddItem:
        // A chip that adds starts a Knowledge item, whatever its place on the stage.
        if (m_data.onAddItem)
            m_data.onAddItem(MemoryItemKind::Knowledge);
        break;
    }
}

// ---- Geometry of the painted side ----

QRectF PersonaShowcaseStage::figureRect() const
{
    const double t = _phase();
    const QPointF c = m_figureArea.center();
    // The side swings by 1.4 percent, twice in each loop: a picture of 196 goes from about 193.3
    // to 198.7.
    const double side = (m_profile ? _pictureSize : _orbSize) * (1 + 0.014 * std::sin(2 * t));
    // The tilt moves the figure by up to 12 across and 8 down per unit, a bob of 6.5 is added, and
    // its resting place is 12 above the middle of the area.
    const QPointF shift(12 * m_tilt.current().x(), 8 * m_tilt.current().y() + 6.5 * std::sin(2 * t) - 12);
    return QRectF(c + shift - QPointF(side / 2, side / 2), QSizeF(side, side));
}

QRectF PersonaShowcaseStage::chipRect(int index) const
{
    // An empty rectangle contains no point, so an index out of range cannot be hit.
    if (index < 0 || index >= m_chips.size())
        return {};
    const QSizeF size = _chipSize(index);
    const double t = _phase();
    const double cx = m_tilt.current().x();
    const double cy = m_tilt.current().y();
    const QRectF area = m_figureArea;
    // The first chip sits at the top left, the second at the top right, and one with index 2 or
    // more at the bottom left. Different factors make the chips shift by different amounts under
    // the tilt, and the offsets 0.6, 2.4 and 4.1 keep them from bobbing in step.
    switch (index) {
    case 0:
        return QRectF(area.topLeft() + QPointF(4, 16) + QPointF(20 * cx, 14 * cy + 5 * std::sin(2 * t + 0.6)), size);
    case 1:
        return QRectF(QPointF(area.right() - 2 - size.width(), area.top() + 34) +
                          QPointF(22 * cx, 15 * cy + 5.5 * std::sin(2 * t + 2.4)),
                      size);
    default:
        return QRectF(QPointF(area.left() + 10, area.bottom() - 18 - size.height()) +
                          QPointF(18 * cx, 12 * cy + 4.5 * std::sin(2 * t + 4.1)),
                      size);
    }
}

QSizeF PersonaShowcaseStage::_chipSize(int index) const
{
    // Filled for the whole row of chips on first use, and again after changeEvent() has emptied it
    // on a font change.
    if (m_chipSizes.size() != m_chips.size()) {
        const QFontMetricsF metrics(chipFont(font()));
        // The width is the label's, rounded up, plus 12 before the dot, 6 for the dot, 8 after it
        // and 12 at the end: a label of 50.3 gives 51 + 38 = 89. _paintChip() relies on the same
        // numbers.
        for (const OrbitChipData &chip : m_chips)
            m_chipSizes.append(QSizeF(std::ceil(metrics.horizontalAdvance(chip.label)) + 12 + 6 + 8 + 12, _chipHeight));
    }
    return m_chipSizes.at(index);
}

QString PersonaShowcaseStage::pickButtonText() const
{
    return m_profile ? u"切换形象"_s : u"唤醒数字分身"_s;
}

QRectF PersonaShowcaseStage::pickButtonRect() const
{
    const QFontMetricsF metrics(buttonFont(font()));
    // The text's width plus 44: _paintPickButton() uses 30 before the text and 10 after it, which
    // leaves 4 to spare.
    const QSizeF size(metrics.horizontalAdvance(pickButtonText()) + 14 + 6 + 24, 28);
    // Held 6 from the right and 4 from the bottom of the figure area. Phase and tilt play no part
    // here, so the button does not drift with the chips.
    return QRectF(m_figureArea.bottomRight() - QPointF(6 + size.width(), 4 + size.height()), size);
}

// ---- Painting ----

PersonaStageFrame PersonaShowcaseStage::_frame() const
{
    // The values are given by position, so their order has to match the members of
    // PersonaStageFrame.
    return {_phase(), m_tilt.current().x(), m_tilt.current().y(), m_tilt.hovering(), _key(), Pal::link(),
            Pal::isLight()};
}

PersonaShowcaseStage::Look PersonaShowcaseStage::_look(const PersonaStageFrame &frame) const
{
    // Holds what makes a still picture out of date: the screen's pixel ratio, the brightness and
    // the two colours. Phase and tilt are left out, or the pictures would be remade at each frame.
    return {devicePixelRatioF(), frame.light, frame.key.rgba(), frame.secondary.rgba()};
}

PersonaShowcaseStage::BoxKey PersonaShowcaseStage::_boxKey(const PersonaStageFrame &frame) const
{
    // Time counts in whole backdrop steps and the tilt in thousandths, so 0.1234 and 0.1231 both
    // give 123. Changes too small to see therefore do not remake the box.
    return {size(),
            _look(frame),
            frame.hovering,
            m_loop->currentTime() / backdropStepMs,
            int(std::lround(frame.cx * 1000)),
            int(std::lround(frame.cy * 1000))};
}

QTransform PersonaShowcaseStage::_tiltTransform(const PersonaStageFrame &frame) const
{
    // A perspective transform sends every fill down the painter's slow
    // path: the stage takes it only while it is really tilted.
    QTransform tilt;
    if (std::abs(frame.cx) <= 1e-3 && std::abs(frame.cy) <= 1e-3)
        return tilt;
    const QPointF centre = _box().center();
    // Moving the box's centre to the origin and back makes it turn about its middle instead of the
    // widget's corner.
    tilt.translate(centre.x(), centre.y());
    // At a tilt of 1 the stage turns by 0.045 radians, about 2.6 degrees, to the side and by
    // 0.035, about 2 degrees, up or down.
    tilt.rotateRadians(0.045 * frame.cx, Qt::YAxis);
    tilt.rotateRadians(-0.035 * frame.cy, Qt::XAxis);
    tilt.translate(-centre.x(), -centre.y());
    return tilt;
}

QPixmap PersonaShowcaseStage::_newPicture(QSizeF size) const
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 100 by 50 at a ratio of 1.5 gives 150 by 75. With the ratio set,
    // painters go on using the widget's units.
    QPixmap picture((size * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, which would show around the shapes drawn into it.
    picture.fill(Qt::transparent);
    return picture;
}

void PersonaShowcaseStage::_makeBox(const BoxKey &key, const PersonaStageFrame &frame)
{
    // Composes the box from parts kept under keys of their own: the flat fill, its tilted copy,
    // the mask and the outline. The backdrop alone is painted anew on each call. Storing the key
    // also tells _tickParallax() what the box now shows.
    m_boxKey = key;
    const QRectF box = _box();
    // The shadow and the gradient change only with the size and the theme.
    const std::pair<QSize, Look> fillKey(key.size, key.look);
    if (fillKey != m_boxFillKey || m_boxFill.isNull()) {
        m_boxFillKey = fillKey;
        m_boxFill = _newPicture(size());
        QPainter fill(&m_boxFill);
        fill.setRenderHint(QPainter::Antialiasing);
        const QColor shadow = withOpacity(frame.key, frame.pick(0.10, 0.18));
        fill.setPen(Qt::NoPen);
        // Six rings, from the widest to the narrowest, carry a sixth of the shadow's alpha each.
        // They overlap and add up towards the middle, so the shadow fades out in steps without a
        // blur.
        for (int ring = 6; ring >= 1; --ring) {
            const double grow = ring * 3.0;
            fill.setBrush(withOpacity(shadow, shadow.alphaF() / 6.0));
            fill.drawRoundedRect(box.translated(0, 14).adjusted(-grow / 2, -grow / 3, grow / 2, grow / 3),
                                 _radius + grow / 2, _radius + grow / 2);
        }
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        if (frame.light) {
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(0.5, withOpacity(_fill(), 0.55));
            gradient.setColorAt(1, Pal::card());
        } else {
            gradient.setColorAt(0, Pal::card());
            gradient.setColorAt(0.5, withOpacity(_fill(), 0.85));
            gradient.setColorAt(1, Pal::sheet());
        }
        fill.fillPath(m_shape, gradient);
    }

    // Through a tilt the fill, the outline and the box's mask are made once
    // for as long as the tilt rests.
    const QTransform tilt = _tiltTransform(frame);
    // Hovering and the backdrop step do not change the tilted fill or the mask. Fixed values stand
    // in for them, so that neither remakes these pictures.
    const BoxKey tiltedKey{key.size, key.look, false, -1, key.tiltX, key.tiltY};
    const QPixmap *shownFill = &m_boxFill;
    if (!tilt.isIdentity()) {
        if (tiltedKey != m_tiltedFillKey || m_tiltedFill.isNull()) {
            m_tiltedFillKey = tiltedKey;
            m_tiltedFill = _newPicture(size());
            QPainter tilted(&m_tiltedFill);
            tilted.setRenderHint(QPainter::Antialiasing);
            tilted.setTransform(tilt);
            tilted.drawPixmap(0, 0, m_boxFill);
        }
        shownFill = &m_tiltedFill;
    }
    // Made without a tilt too, since _paintInsideBox() cuts its layers with it in either case.
    if (tiltedKey != m_maskKey || m_mask.isNull()) {
        m_maskKey = tiltedKey;
        m_mask = ShapeMask(m_shape, tilt, m_boxFill.size(), devicePixelRatioF());
    }
    // Unlike the key above, this one keeps hovering, because the outline changes its colour with
    // it.
    const BoxKey borderKey{key.size, key.look, key.hovering, -1, key.tiltX, key.tiltY};
    if (borderKey != m_borderKey || m_border.isNull()) {
        m_borderKey = borderKey;
        m_border = _newPicture(size());
        QPainter outline(&m_border);
        outline.setRenderHint(QPainter::Antialiasing);
        outline.setTransform(tilt);
        outline.setBrush(Qt::NoBrush);
        outline.setPen(QPen(frame.hovering ? withOpacity(frame.key, 0.45) : withOpacity(Pal::border(), 0.85), 1));
        outline.drawPath(m_shape);
    }

    // The picture is reused while its size stays the same. The copy below overwrites what it held,
    // so it needs no clearing.
    if (m_box.size() != m_boxFill.size())
        m_box = _newPicture(size());
    QPainter painter(&m_box);
    // The fill covers the whole picture: copied, not blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, *shownFill);
    // Back to blending: the backdrop and the outline are partly transparent and would otherwise
    // cut holes into the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The backdrop moves on in steps: its blobs stand where they are at the
    // start of the current step. They are clipped to the tilted box but not
    // drawn through the tilt, which would move their soft edges by a few
    // pixels at the most.
    PersonaStageFrame backdrop = frame;
    // Turns the step back into the angle at its start. With steps of 100 ms in a loop of 8000,
    // step 20 is 2000 / 8000 of a round, an angle of π/2. The cast to double keeps the division
    // from dropping the fraction.
    backdrop.t = double(key.backdropStep) * backdropStepMs / loopMs * 2 * std::numbers::pi;
    _paintInsideBox(painter, box.toAlignedRect(), m_backdropLayer, [&](QPainter &layer) {
        layer.translate(box.topLeft());
        paintAmbientBackdrop(layer, box.size(), backdrop);
    });
    // Comes last, so the backdrop cannot cover the outline.
    painter.drawPixmap(0, 0, m_border);
}

void PersonaShowcaseStage::_paintInsideBox(QPainter &target, const QRect &area, QImage &layer,
                                           const std::function<void(QPainter &)> &paint) const
{
    // Lets paint draw into layer, cuts the result to the box's outline and puts it on target.
    // paint works in the stage's coordinates, whatever area is. m_mask must be up to date, which
    // is why _makeBox() makes it before its first call here.
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize = (QSizeF(area.size()) * ratio).toSize();
    // The layer is kept between frames and made anew when the size or the ratio differs; a new
    // image at each frame would be costly.
    if (layer.size() != deviceSize || layer.devicePixelRatio() != ratio) {
        layer = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
    }
    // Clears the last frame, which would otherwise show through the new one.
    layer.fill(Qt::transparent);
    {
        // The block ends this painter before the mask changes the image's pixels.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        paint(painter);
    }
    // The mask counts in device pixels: an area at (10, 4) with a ratio of 2 starts at (20, 8) in
    // it.
    m_mask.clip(layer, (QPointF(area.topLeft()) * ratio).toPoint());
    target.drawImage(area.topLeft(), layer);
}

void PersonaShowcaseStage::_makeStillParts(const PersonaStageFrame &frame)
{
    // Makes the pictures that stay the same while the stage moves, so that a frame just has to
    // place them. Remembering the look keeps paintEvent() from doing this again until it changes.
    m_stillLook = _look(frame);

    const QSizeF pedestal(2 * kPedestalBaseHalfWidth, 2 * kPedestalBaseHalfHeight);
    m_pedestalBase = _newPicture(pedestal);
    {
        QPainter painter(&m_pedestalBase);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPedestalBase(painter, QPointF(kPedestalBaseHalfWidth, kPedestalBaseHalfHeight), frame);
    }

    // The persona's picture at the size it is shown, from which the copies
    // its breathing takes are made.
    m_breathing.clear();
    // Emptied first: if no picture is found for the code it stays null, and _paintFigure() then
    // shows the halo alone.
    m_picture = QPixmap();
    if (m_profile) {
        const QPixmap picture = mbtiAvatarPicture(m_profile->code);
        if (!picture.isNull()) {
            const qreal ratio = devicePixelRatioF();
            // Scaled to device pixels, 196 * 1.5 = 294 at a ratio of 1.5, so it is sharp on a
            // dense screen.
            const int side = int(std::lround(_pictureSize * ratio));
            m_picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_picture.setDevicePixelRatio(ratio);
        }
    }

    m_orb = QPixmap();
    if (!m_profile) {
        // The orb gets the same margin as the chips: 148 + 16 = 164. _paintFigure() counts it in
        // when it scales the orb.
        const double side = _orbSize + 2 * _partMargin;
        m_orb = _newPicture(QSizeF(side, side));
        QPainter painter(&m_orb);
        painter.setRenderHint(QPainter::Antialiasing);
        _paintEmptyOrb(painter, QPointF(side / 2, side / 2), frame);
    }

    m_chipPictures.clear();
    for (int i = 0; i < m_chips.size(); ++i) {
        // The chip starts at (8, 8) inside its picture, which leaves room for its shadow.
        // _paintFigureStage() takes the same margin off again when it places the picture.
        QPixmap picture = _newPicture(_chipSize(i) + QSizeF(2 * _partMargin, 2 * _partMargin));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(_partMargin, _partMargin);
        _paintChip(painter, i, frame);
        // A painter has to let go of its pixmap before the pixmap is moved into the list.
        painter.end();
        m_chipPictures.append(std::move(picture));
    }

    const QRectF button = pickButtonRect();
    m_pickButton = _newPicture(button.size() + QSizeF(2 * _partMargin, 2 * _partMargin));
    QPainter painter(&m_pickButton);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(_partMargin, _partMargin);
    _paintPickButton(painter, frame);
}

void PersonaShowcaseStage::paintEvent(QPaintEvent *event)
{
    const PersonaStageFrame frame = _frame();
    const BoxKey key = _boxKey(frame);
    // The box comes before the figure side, because it also makes the mask that the figure's layer
    // is cut with.
    if (key != m_boxKey || m_box.isNull()) {
        _makeBox(key, frame);
        // A frame of the figure side alone found the backdrop moved on: the
        // rest of the box follows in the next frame.
        if (!event->rect().contains(_box().toAlignedRect()))
            update();
    }
    if (m_stillLook != _look(frame))
        _makeStillParts(frame);

    QPainter painter(this);
    painter.drawPixmap(0, 0, m_box);
    // A repaint of the panel alone, for instance when a tile changes, ends here and leaves out the
    // figure.
    if (!event->rect().intersects(m_animatedArea))
        return;
    // The figure side rides on the tilted box by the shift of its centre.
    // Through the whole perspective (2.6 degrees at most) its parts would
    // stand at most a few pixels elsewhere, and every picture drawn through
    // a perspective costs several times a plain copy.
    const QTransform tilt = _tiltTransform(frame);
    const QPointF centre = m_figureArea.center();
    const QPointF shift = tilt.map(centre) - centre;
    _paintInsideBox(painter, m_animatedArea, m_figureLayer, [&](QPainter &layer) {
        layer.translate(shift);
        _paintFigureStage(layer, frame);
    });
}

void PersonaShowcaseStage::_paintFigureStage(QPainter &painter, const PersonaStageFrame &frame)
{
    const QRectF area = m_figureArea;
    const double t = frame.t;

    // The pedestal shifts against the tilt, by 6 and 4, while the figure shifts with it by 12 and
    // 8. The difference gives the scene its depth.
    const QPointF pedestal = area.topLeft() + QPointF(-6 * frame.cx, -4 * frame.cy);
    painter.drawPixmap(pedestal + pedestalCentre(area.size()) -
                           QPointF(kPedestalBaseHalfWidth, kPedestalBaseHalfHeight),
                       m_pedestalBase);
    painter.save();
    painter.translate(pedestal);
    paintPedestalMotion(painter, area.size(), frame);
    painter.restore();

    // The floor shadow: a glowing pill that breathes with the figure.
    painter.save();
    // Goes from 0.94 to 1.06 and is smallest when the figure is largest, as the sine enters the
    // two with opposite signs.
    const double scale = 1 - 0.06 * std::sin(2 * t);
    painter.translate(area.center().x() + 4 * frame.cx, area.bottom() - 44 - 11 + 2 * frame.cy);
    // The factor 22 / 126, about 0.17, presses the round glow flat; the breathing scale applies to
    // both directions.
    painter.scale(scale, scale * 22.0 / 126.0);
    const QImage &glow = softDiscPicture(63 + 24, withOpacity(frame.key, frame.pick(0.24, 0.42)));
    painter.drawImage(QPointF(-glow.width() / 2.0, -glow.height() / 2.0), glow);
    painter.restore();

    _paintFigure(painter, frame);
    for (int i = 0; i < m_chipPictures.size(); ++i)
        painter.drawPixmap(chipRect(i).topLeft() - QPointF(_partMargin, _partMargin), m_chipPictures.at(i));
    // Drawn last, so a chip that drifts this way passes beneath the button.
    painter.drawPixmap(pickButtonRect().topLeft() - QPointF(_partMargin, _partMargin), m_pickButton);
}

void PersonaShowcaseStage::_paintFigure(QPainter &painter, const PersonaStageFrame &frame)
{
    const QRectF figure = figureRect();
    const QPointF c = figure.center();
    // The picture breathes by a hair: it is drawn from copies made at each
    // whole pixel size the breathing takes.
    const QPixmap *shown = nullptr;
    if (m_profile) {
        // Grows along with the figure: at a width of 196 the radius is 170 / 2 = 85.
        const QImage &halo = softDiscPicture(_glowSize * figure.width() / _pictureSize / 2,
                                             withOpacity(frame.key, frame.pick(0.22, 0.34)));
        painter.drawImage(c - QPointF(halo.width() / 2.0, halo.height() / 2.0), halo);
        if (!m_picture.isNull())
            shown = &_breathingPicture(m_picture, figure.width());
    } else {
        // The orb's picture is scaled with its margin, so the orb inside comes out as wide as
        // figureRect() says.
        const double grow = figure.width() / _orbSize;
        shown = &_breathingPicture(m_orb, (_orbSize + 2 * _partMargin) * grow);
    }
    if (shown) {
        // Centred by the copy's own size, which is rounded to whole pixels and may differ a little
        // from the figure's width.
        const QSizeF side = shown->deviceIndependentSize();
        painter.drawPixmap(c - QPointF(side.width() / 2, side.height() / 2), *shown);
    }
}

const QPixmap &PersonaShowcaseStage::_breathingPicture(const QPixmap &source, double side)
{
    const qreal ratio = devicePixelRatioF();
    // The size in device pixels is the key. At a ratio of 1 the persona's picture goes from 193 to
    // 199, so at most seven copies are ever made. The key does not tell the sources apart, which
    // works because a stage shows either the picture or the orb; _makeStillParts() clears the
    // copies when the source changes.
    const int deviceSide = std::max(1, int(std::lround(side * ratio)));
    auto found = m_breathing.find(deviceSide);
    if (found == m_breathing.end()) {
        QPixmap picture = source.scaled(deviceSide, deviceSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        found = m_breathing.insert(deviceSide, picture);
    }
    return *found;
}

// The empty orb: a faint sphere holding a face and an invitation.
void PersonaShowcaseStage::_paintEmptyOrb(QPainter &painter, QPointF c, const PersonaStageFrame &frame) const
{
    const double r = _orbSize / 2.0;
    QRadialGradient orb(c, r);
    orb.setColorAt(0, withOpacity(frame.key, frame.pick(0.25, 0.38)));
    orb.setColorAt(1, withOpacity(frame.key, 0.05));
    painter.setBrush(orb);
    painter.setPen(QPen(withOpacity(frame.key, 0.45), 1.5));
    painter.drawEllipse(c, r, r);
    // The face ends 6 below the centre and the text starts 12 below it, so the two do not touch.
    LineGlyph::paint(painter, QRectF(c.x() - 20, c.y() - 34, 40, 40), LineGlyphKind::AgentHead, frame.key);
    painter.setFont(fontWithPixelSize(font(), 12, QFont::Medium));
    painter.setPen(frame.key);
    painter.drawText(QRectF(c.x() - r, c.y() + 12, 2 * r, 20), Qt::AlignCenter, u"点击选择形象"_s);
}

// A chip at the origin, its shadow below it.
void PersonaShowcaseStage::_paintChip(QPainter &painter, int index, const PersonaStageFrame &frame) const
{
    const OrbitChipData &chip = m_chips.at(index);
    const QRectF box(QPointF(0, 0), _chipSize(index));
    // The glass: a translucent card-coloured pill over a soft shadow. A
    // real blur of what lies behind would cost a render pass per frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(frame.key, frame.pick(0.08, 0.16)));
    // Reaches 2 to the sides and 4 + 3 = 7 below the chip, which the margin of 8 in its picture
    // just holds.
    painter.drawRoundedRect(box.translated(0, 4).adjusted(-2, -1, 2, 3), _radius, _radius);
    painter.setBrush(withOpacity(Pal::card(), frame.pick(0.78, 0.62)));
    painter.setPen(QPen(chip.isFilled ? withOpacity(frame.key, 0.38) : withOpacity(Pal::border(), 0.75), 1));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QPointF dot(box.left() + 12 + 3, box.center().y());
    painter.setPen(Qt::NoPen);
    // A filled chip gets a faint ring of radius 6 around its dot. Both branches leave the brush
    // set for the dot drawn after them.
    if (chip.isFilled) {
        painter.setBrush(withOpacity(frame.key, 0.25));
        painter.drawEllipse(dot, 6, 6);
        painter.setBrush(frame.key);
    } else {
        painter.setBrush(Pal::dim());
    }
    painter.drawEllipse(dot, 3, 3);
    painter.setFont(chipFont(font()));
    painter.setPen(chip.isFilled ? Pal::textStrong() : Pal::meta());
    // The text starts at 26 and has 10 kept free at its end, so it gets 2 more than the label's
    // measured width and is not cut.
    painter.drawText(box.adjusted(12 + 6 + 8, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, chip.label);
}

// The button at the origin.
void PersonaShowcaseStage::_paintPickButton(QPainter &painter, const PersonaStageFrame &frame) const
{
    // Takes just the size from pickButtonRect(): the picture is drawn at the origin, and
    // _paintFigureStage() puts it in its place.
    const QRectF box(QPointF(0, 0), pickButtonRect().size());
    painter.setBrush(withOpacity(Pal::card(), frame.pick(0.72, 0.52)));
    painter.setPen(QPen(withOpacity(Pal::border(), 0.7), 1));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    LineGlyph::paint(painter, QRectF(box.left() + 10, box.center().y() - 7, 14, 14), LineGlyphKind::Sparkle, frame.key);
    painter.setFont(buttonFont(font()));
    painter.setPen(Pal::text());
    // The text starts at 10 + 14 + 6 = 30, after the glyph. Changing these numbers means changing
    // the width in pickButtonRect() too.
    painter.drawText(box.adjusted(10 + 14 + 6, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, pickButtonText());
}
