#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QTextEdit>
#include <QWidget>

class QVariantAnimation;

// The field of the inline editor: plain text at the preview's size (15.5 px,
// letter spacing 0.1, line height 1.75), as tall as its text, so the area
// around it does the scrolling. Ctrl+S and Escape ask to leave editing;
// they are taken before any shortcut of the window sees them.
class DocInlineField : public QTextEdit {
    Q_OBJECT
public:
    explicit DocInlineField(QWidget *parent = nullptr);

    // Replaces the text without counting as an edit (no textEdited).
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    // The caret (a UTF-16 offset of text()), moved and collapsed.
    void setCaret(qsizetype offset);
    qsizetype caret() const { return textCursor().position(); }
    // The global y of the middle of the caret.
    double caretGlobalY() const;

Q_SIGNALS:
    // The user changed the text.
    void textEdited();
    void exitRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _applyLook();
    void _fitHeight();

    bool m_loading = false;
};

// The card around the field while a document is edited inline: at most 720
// wide, with a border in the accent colour at 55 % and a soft glow that
// fade in over 180 ms.
class DocInlineCard : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    static constexpr int maxWidth = 720;

    explicit DocInlineCard(QWidget *parent = nullptr);

    DocInlineField *field() const { return m_field; }
    // Starts the border's fade-in.
    void showDecoration();
    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DocInlineField *m_field = nullptr;
    QVariantAnimation *m_fade = nullptr;
    double m_strength = 1;
};
