#pragma once

#include "app/export/export_format.h"
#include "app/ui/export/export_preview.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QToolButton>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// Where a document becomes a file: an A4 preview, a choice of PDF, Word or
// Markdown, the save location, and a report of the outcome. One export runs
// at a time; its controls are disabled meanwhile. A failure is shown under
// the progress area and the user may change the format and try again; after
// a success the dialog offers to show the file in the file manager.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    // Tells the window about a finished export ("Exported: notes.md").
    using Notify = std::function<void(const QString &message)>;

    ExportDialog(QString text, QString title, Notify notify, QWidget *parent = nullptr);

    // Still on screen: an export that ends after the dialog closed leaves it
    // alone.
    bool isShown() const { return isVisible(); }
    ExportFormat format() const { return m_format; }
    ExportPreview::Axis axis() const { return m_axis; }
    bool isRunning() const { return m_running; }
    const std::optional<QString> &savedPath() const { return m_savedPath; }
    const std::optional<QString> &error() const { return m_error; }
    // The on-screen width of one page that fits the preview area.
    static double pageWidthFor(QSize area);

    // The export action: the save location, then the bytes written there.
    QCoro::Task<> run();
    void selectFormat(ExportFormat format);
    void toggleAxis();

    // Parts as shown (tests, screenshots).
    QList<QAbstractButton *> formatChips() const { return m_chips; }
    QPushButton *exportButton() const { return m_export; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *axisButton() const { return m_axisButton; }
    QAbstractButton *revealButton() const { return m_reveal; }
    QAbstractButton *doneButton() const { return m_done; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *stepLabel() const { return m_step; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *savedLabel() const { return m_savedLabel; }
    QLabel *emptyLabel() const { return m_empty; }
    ExportPreview *preview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_header();
    QWidget *_paper();
    QWidget *_footer();
    QString _stepText() const;
    void _refresh();
    void _updatePreview();

    QString m_text;
    QString m_title;
    Notify m_notify;
    ExportFormat m_format = ExportFormat::pdf;
    ExportPreview::Axis m_axis = ExportPreview::Axis::horizontal;
    bool m_running = false;
    std::optional<QString> m_savedPath;
    std::optional<QString> m_error;

    QAbstractButton *m_close = nullptr;
    QToolButton *m_axisButton = nullptr;
    QFrame *m_paperBox = nullptr;
    QLabel *m_empty = nullptr;
    ExportPreview *m_preview = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_step = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_actionRow = nullptr;
    QList<QAbstractButton *> m_chips;
    QLabel *m_hint = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QPushButton *m_export = nullptr;
    QWidget *m_savedRow = nullptr;
    QLabel *m_savedLabel = nullptr;
    QAbstractButton *m_reveal = nullptr;
    QAbstractButton *m_done = nullptr;
};

// Opens the export dialog over parent's window for the document's Markdown
// text and title; completes when the dialog closes. notify, when given,
// reports a finished export to the window.
QCoro::Task<> showExportDialog(QWidget *parent, QString text, QString title, ExportDialog::Notify notify = {});
