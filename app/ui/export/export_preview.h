#pragma once

#include "app/ui/export/export_pagination.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class ExportBlock;
class QAbstractButton;
class QScrollArea;

// How a document will look on A4 paper: white pages in a print look, the
// blocks spread over pages greedily, numbered "n / N" from two pages on,
// either side by side (paged with the wheel and two arrows) or stacked.
// The preview only pictures the document; it exports nothing.
class ExportPreview : public QWidget {
    Q_OBJECT
public:
    enum class Axis { horizontal, vertical };

    explicit ExportPreview(QWidget *parent = nullptr);
    ~ExportPreview() override;

    // The dialog's inputs: the Markdown, the on-screen width of one page and
    // the axis. A new text is laid out again; a new width only rescales.
    void setInputs(const QString &markdown, double pageWidth, Axis axis);

    const QList<ExportPageSlice> &pages() const { return m_pages; }
    QList<double> blockHeights() const;
    // The first line of text a page shows (tests); empty when the page
    // opens with something other than text.
    QString pageOpening(int page) const;
    Axis axis() const { return m_axis; }
    // The sideways pager's arrows (tests); hidden unless horizontal with two
    // pages or more.
    QAbstractButton *leftArrow() const { return m_left; }
    QAbstractButton *rightArrow() const { return m_right; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Sheet;

    bool _isListItem(size_t index) const;
    void _relayout();
    void _rebuildPages();
    void _placeArrows();
    void _updateArrows();
    void _step(int direction);

    QString m_markdown;
    bool m_hasText = false;
    double m_pageWidth = 320;
    Axis m_axis = Axis::horizontal;
    std::vector<std::shared_ptr<ExportBlock>> m_blocks;
    QList<ExportPageSlice> m_pages;
    QScrollArea *m_scroll;
    QAbstractButton *m_left;
    QAbstractButton *m_right;
};
