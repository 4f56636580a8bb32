#pragma once

#include "app/data/memory/mbti.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// One persona of the picker: its framed picture, its code and its title.
// Checked, it takes its family's fill and foreground.
class MbtiTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit MbtiTile(MbtiProfile profile, QWidget *parent = nullptr);

    const MbtiProfile &profile() const { return m_profile; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MbtiProfile m_profile;
};

// The picker of the sixteen personas. It never writes the database:
// accepting leaves the answer in result() — a code, or the empty text when
// the user cleared the setting.
class MbtiPickerDialog : public QDialog {
    Q_OBJECT
public:
    // current: the code as stored; a known code (in any case, with spaces
    // around it) opens selected.
    explicit MbtiPickerDialog(std::optional<QString> current, QWidget *parent = nullptr);

    // The selected profile's code, none while nothing is selected.
    const std::optional<QString> &selectedCode() const { return m_selected; }
    // Set once the dialog was accepted.
    const std::optional<QString> &result() const { return m_result; }

    // Parts as shown (tests).
    const QList<MbtiTile *> &tiles() const { return m_tiles; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *useButton() const { return m_use; }
    QFrame *hintBox() const { return m_hintBox; }
    QLabel *hintLabel() const { return m_hint; }

private:
    MbtiTile *_tile(const MbtiProfile &profile);
    void _select(const QString &code);
    void _finish(const QString &answer);
    void _refresh();

    std::optional<QString> m_selected;
    std::optional<QString> m_result;
    QList<MbtiTile *> m_tiles;
    QPushButton *m_clear = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_use = nullptr;
    QFrame *m_hintBox = nullptr;
    QLabel *m_hint = nullptr;
};

// The picker of the sixteen personas over parent's window. current is the
// code as stored (may be empty or unknown). Gives the chosen code, the empty
// text to clear it, or none when cancelled.
QCoro::Task<std::optional<QString>> showMbtiPickerDialog(QWidget *parent, std::optional<QString> current);
