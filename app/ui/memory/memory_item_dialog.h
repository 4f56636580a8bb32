#pragma once

#include "app/ui/memory/memory_item_form.h"

#include <QDialog>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class MemoryChip;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The card dialog: scene, kind, title, content, rationale and the core
// flag of one memory card. It never writes the database: accepting leaves
// the draft in result(). Its body scrolls when the window is too low.
class MemoryItemDialog : public QDialog {
    Q_OBJECT
public:
    MemoryItemDialog(QList<MemoryScene> scenes, MemoryItemDialogOptions options, QWidget *parent = nullptr);

    const MemoryItemForm &form() const { return m_form; }
    // Set once the dialog was accepted.
    const std::optional<MemoryItemDraft> &result() const { return m_result; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Parts as shown (tests).
    QLabel *titleLabel() const { return m_title; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *titleFieldLabel() const { return m_titleLabel; }
    QLineEdit *titleField() const { return m_titleField; }
    QPlainTextEdit *contentField() const { return m_content; }
    QPlainTextEdit *rationaleField() const { return m_rationale; }
    // Empty while the chooser is hidden.
    const QList<MemoryChip *> &sceneChips() const { return m_sceneChips; }
    // Knowledge, principle, example.
    const QList<QAbstractButton *> &kindButtons() const { return m_kindButtons; }
    QAbstractButton *pinToggle() const { return m_pin; }
    QPushButton *submitButton() const { return m_submit; }

private:
    void _submit();
    void _refresh();

    MemoryItemForm m_form;
    std::optional<MemoryItemDraft> m_result;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QLabel *m_rationaleLabel = nullptr;
    QLineEdit *m_titleField = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QPlainTextEdit *m_rationale = nullptr;
    QList<MemoryChip *> m_sceneChips;
    QList<QAbstractButton *> m_kindButtons;
    QAbstractButton *m_pin = nullptr;
    QPushButton *m_submit = nullptr;
};

// Opens the card dialog over parent's window with scenes to choose from.
// Gives the draft, or none when cancelled or dismissed.
QCoro::Task<std::optional<MemoryItemDraft>> showMemoryItemDialog(QWidget *parent, QList<MemoryScene> scenes,
                                                                 MemoryItemDialogOptions options = {});
