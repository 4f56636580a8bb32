#pragma once

#include "app/data/notes/note_doc.h"
#include "app/ui/speech/speech_follow.h"

#include <QImage>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class InlineTextLayout;

// A memo's block document shown read-only: text, to-do items with their
// boxes, bullet and numbered items with their markers, bold ranges, #tags
// in the accent colour, pictures at their stored width and aspect (at most
// six lines high) and a play pill per recording.
class NoteDocView : public QWidget {
    Q_OBJECT
public:
    NoteDocView(const NoteDoc &doc, double fontSize, double lineHeight, QWidget *parent = nullptr);
    ~NoteDocView() override;

    // The blocks shown and, in the view's coordinates, their boxes (after
    // the view has been laid out).
    const QList<DocBlock> &blocks() const { return m_blocks; }
    QRectF blockRect(int index) const;
    // The number shown before a numbered item ("2."), empty for others.
    QString markerText(int index) const;
    // The text of block index as laid out (nullptr for pictures and audio).
    const InlineTextLayout *textLayout(int index) const;

    // Marks the sentence and word being read aloud in one block (offsets in
    // the block's text); none clears the marks.
    void setSpokenRange(const std::optional<SpokenBlock> &spoken);
    const std::optional<SpokenBlock> &spokenRange() const { return m_spoken; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row;

    void _relayout(int width);
    void _paintMarker(QPainter &painter, const Row &row, const QRectF &area) const;
    void _paintPicture(QPainter &painter, const Row &row, const QRectF &box) const;

    double m_fontSize;
    double m_lineHeight;
    QList<DocBlock> m_blocks;
    QList<int> m_numbers;
    std::vector<std::unique_ptr<Row>> m_rows;
    int m_laidOutWidth = -1;
    int m_height = 0;
    std::optional<SpokenBlock> m_spoken;
};
