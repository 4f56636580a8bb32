#pragma once

#include "app/ui/memory/memory_scene_form.h"

#include <QDialog>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class MemoryChip;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The scene dialog: name, icon and summary of a memory scene. It never
// writes the database: accepting leaves the draft in result().
class MemorySceneDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemorySceneDialog(std::optional<MemoryScene> initial = std::nullopt, QWidget *parent = nullptr);

    const MemorySceneForm &form() const { return m_form; }
    // Set once the dialog was accepted.
    const std::optional<MemorySceneDraft> &result() const { return m_result; }

    // Parts as shown (tests).
    QLabel *titleLabel() const { return m_title; }
    QLabel *errorLabel() const { return m_error; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *summaryField() const { return m_summary; }
    // In the order of memorySceneIcons().
    const QList<MemoryChip *> &iconChips() const { return m_iconChips; }
    QPushButton *submitButton() const { return m_submit; }

private:
    void _submit();
    void _refresh();

    MemorySceneForm m_form;
    std::optional<MemorySceneDraft> m_result;
    QLabel *m_title = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QList<MemoryChip *> m_iconChips;
    QPushButton *m_submit = nullptr;
};

// Opens the scene dialog over parent's window, for a new scene or to edit
// initial. Gives the draft, or none when cancelled or dismissed.
QCoro::Task<std::optional<MemorySceneDraft>> showMemorySceneDialog(QWidget *parent,
                                                                   std::optional<MemoryScene> initial = std::nullopt);
