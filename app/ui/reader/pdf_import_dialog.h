#pragma once

#include "app/export/pdf_import.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

// Turns one PDF into a paper through the local converter: looks for the
// converter when it opens, explains how to install it when it is missing
// (or lets the user point to it), asks for an optional page range, and runs
// the conversion with its progress and elapsed seconds. It closes with the
// Markdown once a conversion succeeds; a failure is shown and Start Import
// can be pressed again. Closing it in any way stops a running converter.
class PdfImportDialog : public QDialog {
    Q_OBJECT
public:
    // The file chooser for the converter: the path picked, empty when none.
    using ExecutablePicker = std::function<QString(QWidget *parent)>;

    explicit PdfImportDialog(QString pdfPath, QWidget *parent = nullptr);
    ~PdfImportDialog() override;

    // The shell command that installs the converter where findExecutable
    // looks first: a Python 3.11 environment in appSupport's "mineru"
    // folder. Paths are spelled out in full and quoted for the shell.
    static QString installCommand(const QString &appSupport);
    // Tests replace the file chooser; an empty picker restores the real one.
    static void setExecutablePickerForTesting(ExecutablePicker picker);

    // Not yet closed: work that ends after the dialog closed leaves it alone.
    bool isShown() const { return !m_closed; }
    bool isDetecting() const { return m_detecting; }
    bool isRunning() const { return m_running; }
    const std::optional<QString> &enginePath() const { return m_enginePath; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &progressText() const { return m_progress; }
    int elapsedSeconds() const { return m_elapsed; }
    // The conversion's Markdown once it succeeded.
    const std::optional<PdfImportResult> &result() const { return m_result; }

    // Looks for the converter (once, when the dialog opens).
    QCoro::Task<> probe();
    // Starts a conversion when the converter is known and none runs.
    QCoro::Task<> start();
    // Lets the user choose the converter file and keeps the choice.
    void pickExecutable();
    // One second of a running conversion went by.
    void tickElapsed();

    // Parts as shown (tests, screenshots).
    QLineEdit *rangeField() const { return m_range; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }
    QAbstractButton *changeButton() const { return m_change; }
    QAbstractButton *copyCommandButton() const { return m_copy; }
    QAbstractButton *locateButton() const { return m_locate; }
    QLabel *commandLabel() const { return m_command; }
    QLabel *engineLabel() const { return m_engine; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QWidget *detectingRow() const { return m_detectingRow; }
    QWidget *missingEngineBox() const { return m_missing; }
    QWidget *rangeSection() const { return m_rangeSection; }

public Q_SLOTS:
    void done(int code) override;

private:
    QWidget *_header();
    QWidget *_detectingRow();
    QWidget *_missingEngineBox();
    QWidget *_rangeSection();
    QWidget *_runningRow();
    QWidget *_buttons();
    void _setEnginePath(const QString &path);
    void _stopTimer();
    void _refresh();

    QString m_pdfPath;
    std::optional<QString> m_enginePath;
    bool m_closed = false;
    bool m_detecting = true;
    bool m_running = false;
    QString m_progress;
    std::optional<QString> m_error;
    int m_elapsed = 0;
    QTimer *m_timer = nullptr;
    std::shared_ptr<PdfImportCancelToken> m_token;
    std::optional<PdfImportResult> m_result;

    QWidget *m_detectingRow = nullptr;
    QWidget *m_missing = nullptr;
    QLabel *m_command = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_locate = nullptr;
    QWidget *m_rangeSection = nullptr;
    QLineEdit *m_range = nullptr;
    QLabel *m_engine = nullptr;
    QAbstractButton *m_change = nullptr;
    QWidget *m_runningRow = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
};

// Opens the import dialog for the PDF at pdfPath over parent's window (a
// press beside it does not close it); the conversion's result, or none when
// the dialog was closed otherwise.
QCoro::Task<std::optional<PdfImportResult>> showPdfImportDialog(QWidget *parent, QString pdfPath);
