#pragma once

#include "app/data/notes/project.h"
#include "app/ui/spaces/project_form.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The Space dialog: name, and under "More options" the parent (only the
// Spaces ProjectForm offers), a brief and a local folder with a folder
// chooser; under a folder the user has not confirmed on this device, a notice
// and a box that allows writing back to it. Editing shows the options at
// once. It never writes the database:
// accepting leaves the result in result().
class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a folder starting at start (may be empty); none when the
    // chooser was cancelled.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString start)>;

    ProjectDialog(const QList<Project> &projects, std::optional<Project> initial,
                  std::optional<QString> initialParentUuid, QWidget *parent = nullptr);

    const ProjectForm &form() const { return m_form; }
    // Set once the dialog was accepted.
    const std::optional<ProjectFormResult> &result() const { return m_result; }
    // Replaces the platform's folder panel (tests).
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    // Parts as shown (tests).
    QLabel *titleLabel() const { return m_title; }
    QLabel *parentLine() const { return m_parentLine; }
    QLabel *errorLabel() const { return m_error; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *briefField() const { return m_brief; }
    QLineEdit *folderField() const { return m_folder; }
    // Absent while there is no parent candidate.
    QComboBox *parentChoice() const { return m_parentChoice; }
    QAbstractButton *moreToggle() const { return m_moreToggle; }
    QWidget *moreOptions() const { return m_more; }
    QAbstractButton *folderButton() const { return m_folderButton; }
    QLabel *folderNotice() const { return m_folderNotice; }
    QCheckBox *allowWriteBackBox() const { return m_allowWriteBack; }
    QPushButton *submitButton() const { return m_submit; }

    // The folder button's work: the chooser, then the chosen path into the
    // folder field while the dialog is still open.
    QCoro::Task<> chooseFolder();

private:
    void _submit();
    void _refresh();

    ProjectForm m_form;
    std::optional<ProjectFormResult> m_result;
    FolderChooser m_chooseFolder;

    QLabel *m_title = nullptr;
    QLabel *m_parentLine = nullptr;
    QLabel *m_parentIcon = nullptr;
    QWidget *m_parentRow = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_error = nullptr;
    QAbstractButton *m_moreToggle = nullptr;
    QWidget *m_more = nullptr;
    QComboBox *m_parentChoice = nullptr;
    QPlainTextEdit *m_brief = nullptr;
    QLineEdit *m_folder = nullptr;
    QAbstractButton *m_folderButton = nullptr;
    QLabel *m_folderNotice = nullptr;
    QCheckBox *m_allowWriteBack = nullptr;
    QPushButton *m_submit = nullptr;
};

// Opens the Space dialog over parent's window: creating a Space (initial
// absent, initialParentUuid proposed as its parent) or editing initial.
// Gives the form's result, or none when it is cancelled or dismissed.
QCoro::Task<std::optional<ProjectFormResult>>
showProjectDialog(QWidget *parent, QList<Project> projects, std::optional<Project> initial = std::nullopt,
                  std::optional<QString> initialParentUuid = std::nullopt);
