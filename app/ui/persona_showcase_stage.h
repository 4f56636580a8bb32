#pragma once

#include "app/data/memory_item.h"
#include "app/data/memory_scene.h"
#include "app/ui/persona_stage_rules.h"
#include "app/ui/rebuildable.h"

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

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

// The header of the profile scene: the persona on its stage beside the
// identity panel. The page makes a new one whenever its data changes.
//
// The figure side (backdrop, pedestal, picture, floating chips) is painted
// on every tick of one 12-second loop and tilts toward the pointer; the loop
// runs only while the stage is shown and its window is not minimised.
class PersonaShowcaseStage : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int loopMs = 12000;
    // The shortest time between two frames of the animation.
    static constexpr qint64 frameIntervalMs = 30;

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
    QRectF figureRect() const;
    QRectF chipRect(int index) const;
    QRectF pickButtonRect() const;
    QString pickButtonText() const;

    // Parts of the identity panel (tests).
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
    void _paintFigureStage(QPainter &painter, const PersonaStageFrame &frame);
    void _paintFigure(QPainter &painter, const PersonaStageFrame &frame);
    void _paintChip(QPainter &painter, int index, const PersonaStageFrame &frame);
    void _paintPickButton(QPainter &painter, const PersonaStageFrame &frame);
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
    QPixmap m_background;
    QElapsedTimer m_sinceFrame;
    QString m_backgroundKey;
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
