#pragma once

#include "app/common/value_notifier.h"
#include "app/data/markdown/markdown_blocks.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// The outline column of the document editor: 180 wide, titled "Outline",
// one row per heading of levels 1-3, indented by level. The row of the
// host's active index is marked and kept in view; clicking a row asks the
// host to jump to that heading's source offset.
class DocOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 180;

    DocOutline(QList<MdHeading> headings, ValueNotifier<int> *activeIndex, std::function<void(qsizetype)> onJump,
               QWidget *parent = nullptr);

    // New headings from the host; rows whose number did not change stay.
    void setHeadings(const QList<MdHeading> &headings);
    QList<QWidget *> rows() const { return m_rows; }
    QScrollArea *listArea() const { return m_area; }
    bool isFollowing() const;
    // The row shown as active, -1 for none.
    int activeRow() const;

    // The scroll offset that shows a row not fully visible at 30 % of the
    // free height (clamped to 0 … maxScroll); nothing when it is visible.
    // rowTop is measured from the list area's top, rowOffset in the list.
    static std::optional<double> followOffset(double rowTop, double rowHeight, double areaHeight, double rowOffset,
                                              double maxScroll);

private:
    void _syncRows();
    void _follow();
    void _restyle();

    QList<MdHeading> m_headings;
    QPointer<ValueNotifier<int>> m_activeIndex;
    std::function<void(qsizetype)> m_onJump;
    QLabel *m_title = nullptr;
    QScrollArea *m_area = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QWidget *> m_rows;
    QVariantAnimation *m_animation = nullptr;
};
