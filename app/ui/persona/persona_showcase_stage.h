#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"
#include "app/ui/persona/persona_stage_rules.h"
#include "app/ui/theme/rebuildable.h"
#include "app/ui/persona/shape_mask.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QLabel;
class QVariantAnimation;
struct MbtiProfile;
struct PersonaStageFrame;

// What the profile scene's animated header shows and whom it tells about
// clicks. The stage stores nothing and opens no dialog itself.
struct PersonaShowcaseStageData {
    MemoryScene scene;
    QList<MemoryItem> activeItems;
    int knowledgeCount = 0;
    int principleCount = 0;
    int exampleCount = 0;
    std::optional<MemoryItemKind> activeFilter;
    std::function<void()> onPickMbti;
    std::function<void()> onEditScene;
    std::function<void(std::optional<MemoryItemKind>)> onFilterKind;
    std::function<void(MemoryItemKind)> onAddItem;
    std::function<void(const MemoryItem &)> onEditItem;
};

// The theme as the persona stage's pictures show it.
struct PersonaStageLook {
    qreal pixelRatio = 0;
    bool light = false;
    QRgb key = 0;
    QRgb secondary = 0;
    friend bool operator==(const PersonaStageLook &, const PersonaStageLook &) = default;
};

// What the persona stage's box picture shows: when any of it changes the
// picture is made again and the whole stage repainted.
struct PersonaStageBoxKey {
    QSize size;
    PersonaStageLook look;
    bool hovering = false;
    int backdropStep = -1;
    int tiltX = 0; // the current tilt in thousandths
    int tiltY = 0;
    friend bool operator==(const PersonaStageBoxKey &, const PersonaStageBoxKey &) = default;
};

// The header of the profile scene: the persona on its stage beside the
// identity panel. The page makes a new one whenever its data changes.
//
// The figure side (pedestal, picture, floating chips) is painted on every
// frame of one 12-second loop and the whole stage tilts toward the pointer;
// the loop runs only while the stage is shown and its window is not
// minimised.
//
// What a frame costs is kept small: the box with its shadow, the drifting
// backdrop and the border are one picture, made again only when the backdrop
// has moved on (every backdropStepMs), when the tilt or the hover changes, or
// with the size and the theme; between those frames only the figure side is
// repainted, over that picture. Everything on the figure side that keeps its
// look (the chips, the button, the persona's picture, the pedestal's glow and
// rings) is a picture made once. Nothing is drawn through a clip path: the
// backdrop and the figure side are drawn unclipped into layers, masked by
// the box as shown.
class PersonaShowcaseStage : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int loopMs = 12000;
    // The shortest time between two frames of the animation.
    static constexpr qint64 frameIntervalMs = 30;
    // How often the backdrop's slow blobs (at most 14 px a second, faint and
    // soft) move on: a step is below what a screen shows of them.
    static constexpr int backdropStepMs = 250;

    explicit PersonaShowcaseStage(PersonaShowcaseStageData data, QWidget *parent = nullptr);
    ~PersonaShowcaseStage() override;

    const PersonaShowcaseStageData &data() const { return m_data; }

    // The scene's persona, or null for a missing or unknown code.
    const MbtiProfile *profile() const { return m_profile; }
    // The chips floating around the figure, in place order.
    const QList<OrbitChipData> &chips() const { return m_chips; }
    // The loop is running (the stage is shown and not minimised).
    bool isAnimating() const;
    const PersonaTilt &tilt() const { return m_tilt; }
    PersonaStageLayout stageLayout() const { return PersonaStageLayout::forWidth(width()); }

    // Where things are drawn now, in the stage's coordinates (tests, and
    // the clicks on the painted side).
    QRectF figureArea() const { return m_figureArea; }
    // What a frame repaints while the backdrop, the tilt and the hover stay.
    QRect animatedArea() const { return m_animatedArea; }
    QRectF figureRect() const;
    QRectF chipRect(int index) const;
    QRectF pickButtonRect() const;
    QString pickButtonText() const;

    // The identity panel and its parts (tests).
    QWidget *identityPanel() const { return m_panel; }
    QWidget *badge() const { return m_badge; }
    QLabel *countLabel() const { return m_count; }
    QLabel *nameLabel() const { return m_name; }
    QWidget *summaryLine() const { return m_summaryLine; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *hintLabel() const { return m_hint; }
    // knowledge, principle, example
    const QList<QAbstractButton *> &tiles() const { return m_tiles; }

    void rebuild() override;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _buildIdentityPanel();
    QAbstractButton *_dimensionTile(MemoryItemKind kind, const QString &label, int count);
    void _styleIdentityPanel();
    void _placeChildren();
    void _tickParallax();
    void _onHover(QPointF position);
    void _onExit();
    void _updateRunning();
    void _watchWindow();
    void _clickChip(int index);
    using Look = PersonaStageLook;
    using BoxKey = PersonaStageBoxKey;
    PersonaStageFrame _frame() const;
    Look _look(const PersonaStageFrame &frame) const;
    BoxKey _boxKey(const PersonaStageFrame &frame) const;
    QRectF _box() const;
    QTransform _tiltTransform(const PersonaStageFrame &frame) const;
    void _makeBox(const BoxKey &key, const PersonaStageFrame &frame);
    void _makeStillParts(const PersonaStageFrame &frame);
    // Paints into layer (cleared, over area) without a clip, keeps what lies
    // inside the box as shown and lays it on target.
    void _paintInsideBox(QPainter &target, const QRect &area, QImage &layer,
                         const std::function<void(QPainter &)> &paint) const;
    // source at side logical pixels, made once per whole device pixel.
    const QPixmap &_breathingPicture(const QPixmap &source, double side);
    QPixmap _newPicture(QSizeF size) const;
    QSizeF _chipSize(int index) const;
    void _paintFigureStage(QPainter &painter, const PersonaStageFrame &frame);
    void _paintFigure(QPainter &painter, const PersonaStageFrame &frame);
    void _paintChip(QPainter &painter, int index, const PersonaStageFrame &frame) const;
    void _paintPickButton(QPainter &painter, const PersonaStageFrame &frame) const;
    void _paintEmptyOrb(QPainter &painter, QPointF centre, const PersonaStageFrame &frame) const;
    QColor _key() const;
    QColor _fill() const;
    QColor _line() const;
    double _phase() const;

    PersonaShowcaseStageData m_data;
    const MbtiProfile *m_profile = nullptr;
    QList<OrbitChipData> m_chips;
    PersonaTilt m_tilt;
    QVariantAnimation *m_loop = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QRectF m_figureArea;
    QRect m_animatedArea;
    QPainterPath m_shape;
    QElapsedTimer m_sinceFrame;
    // The shadow and the box's gradient, by size and theme.
    QPixmap m_boxFill;
    std::pair<QSize, Look> m_boxFillKey;
    // The fill through the tilt, while the tilt rests.
    QPixmap m_tiltedFill;
    BoxKey m_tiltedFillKey;
    // What of the stage lies inside the box as shown, by size and tilt.
    ShapeMask m_mask;
    BoxKey m_maskKey;
    // The box's outline as shown, by size, theme, hover and tilt.
    QPixmap m_border;
    BoxKey m_borderKey;
    // Layers drawn unclipped, then masked by the box.
    QImage m_backdropLayer;
    QImage m_figureLayer;
    // The persona's picture (or the empty orb) at each size its breathing
    // takes, in whole device pixels.
    QHash<int, QPixmap> m_breathing;
    // The box fill with the backdrop and the border, as a frame shows it.
    QPixmap m_box;
    BoxKey m_boxKey;
    // The figure side's parts that keep their look, made for this look
    // (none: to be made, as after a change of font).
    std::optional<Look> m_stillLook;
    QPixmap m_pedestalBase;
    QPixmap m_picture;
    QPixmap m_orb;
    QPixmap m_pickButton;
    QList<QPixmap> m_chipPictures;
    mutable QList<QSizeF> m_chipSizes;
    QWidget *m_panel = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeCode = nullptr;
    QLabel *m_badgeTitle = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_name = nullptr;
    QWidget *m_summaryLine = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_pencil = nullptr;
    QLabel *m_hint = nullptr;
    QList<QAbstractButton *> m_tiles;
};
