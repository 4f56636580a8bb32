#pragma once

#include <QString>
#include <QWidget>

class QDialog;

// Dims the whole window behind a modal question and holds the question's card
// in its middle, raised by a soft shadow. A press on the dimmed part or Esc
// dismisses the question; while it is up, the window's shortcuts stay quiet
// and Tab moves only between the card's controls.
class ModalBarrier : public QWidget {
    Q_OBJECT
public:
    // How much of the window shows through: black at this opacity over it.
    static constexpr double dimOpacity = 0.54;

    // Covers window (and follows its size) until deleted.
    explicit ModalBarrier(QWidget *window);

    // Makes card a child of the barrier, centred at the size its rule gives
    // (CardSize), and gives it the keyboard focus.
    void setCard(QWidget *card);
    QWidget *card() const { return m_card; }

    // The style sheet of a card whose object name is objectName: the dialog
    // surface with a rounded border that keeps it apart from a dark page.
    static QString cardStyle(const QString &objectName);
    // Names dialog, makes it modal and styles it as a card (cardStyle, then
    // extraStyle for its own controls).
    static void makeCard(QDialog *dialog, const QString &objectName, const QString &extraStyle = {});

    // Whether a press beside the card (or Esc the card left alone) answers
    // the question.
    enum class OutsidePress { Rejects, Ignored };

    // Opens dialog as a card over host's window; by default a press beside
    // the card rejects it. The barrier hides once the dialog has finished
    // and goes when the dialog is deleted. When host has no
    // window on screen there is nothing to dim: the dialog opens as a modal
    // window of its own.
    static void present(QDialog *dialog, QWidget *host, OutsidePress outside = OutsidePress::Rejects);

Q_SIGNALS:
    // A press beside the card, or Esc that nothing inside the card took.
    void dismissed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Sizes the card by its rule in the window's present size and centres it.
    void placeCard();

private:

    QWidget *m_card = nullptr;
};
