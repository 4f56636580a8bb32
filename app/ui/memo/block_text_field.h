#pragma once

#include "app/ui/memo/block_controller.h"
#include "app/ui/theme/rebuildable.h"

#include <QTextEdit>

class QSyntaxHighlighter;

// The borderless text field of one text, to-do, bullet or ordered block. It
// mirrors its BlockController both ways: user edits are stored in the
// controller (which shifts the bold ranges) and announced by textEdited();
// values the editor stores are shown at once. It grows to the height of its
// text (15 px font, lines 25.8 high) and draws bold ranges, "#tags" and the
// crossed-out look of a checked to-do item. Enter inserts a line break, which
// the editor turns into a new block.
class BlockTextField : public QTextEdit, public Rebuildable {
    Q_OBJECT
public:
    static constexpr double lineHeight = 25.8;

    // Where a field's first line puts its baseline and the middle of its
    // glyphs, from the field's top (markers line up with these).
    struct FirstLine {
        double baseline = 0;
        double middle = 0;
    };
    static FirstLine firstLine();

    explicit BlockTextField(BlockController *block, QWidget *parent = nullptr);
    ~BlockTextField() override;

    // nullptr once detached.
    BlockController *block() const { return m_block; }
    // Stops mirroring the controller; call before the controller goes away.
    void detach();

    // Shows the "What's on your mind..." hint while the text is empty.
    void setHintShown(bool shown);
    bool isHintShown() const { return m_hintShown; }
    // Draws the text again after the block's kind, check or bold ranges changed.
    void refreshStyle();
    // Stores the field's current cursor and selection in the controller.
    void syncSelectionToBlock();

    void rebuild() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user changed the text; the controller already holds it.
    void textEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString documentText() const;
    TextSelection cursorSelection() const;
    void onTextChanged();
    void onCursorMoved();
    void showBlockValue();
    void applyLineHeight();
    void applyPalette();
    void updateHeight();
    void revealCaret();

    BlockController *m_block = nullptr;
    QSyntaxHighlighter *m_highlighter = nullptr;
    bool m_applying = false;
    bool m_hintShown = false;
};
