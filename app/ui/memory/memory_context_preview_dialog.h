#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"

#include <QDialog>
#include <QList>
#include <qcoro/qcorotask.h>

class HomeToast;
class QLabel;
class QPushButton;
class QTextEdit;

// Read-only view of the text outside agents receive for one scene through
// the MCP server, with its length in characters, and a button that copies it
// whole. The text is rendered once, when the dialog is made.
class MemoryContextPreviewDialog : public QDialog {
    Q_OBJECT
public:
    MemoryContextPreviewDialog(const QList<MemoryItem> &items, const MemoryScene &scene, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // Code points: a character outside the Basic Multilingual Plane is one.
    int characterCount() const { return m_count; }

    // Parts as shown (tests).
    QLabel *titleLabel() const { return m_title; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *explanationLabel() const { return m_explanation; }
    QTextEdit *textView() const { return m_view; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *closeButton() const { return m_close; }
    HomeToast &toast() const { return *m_toast; }

private:
    void _copy();

    QString m_text;
    int m_count = 0;
    QLabel *m_title = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_explanation = nullptr;
    QTextEdit *m_view = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
    HomeToast *m_toast = nullptr;
};

// Opens the preview over parent's window and completes once it is closed.
// items: the scene's cards of any status; only active ones are shown.
QCoro::Task<> showMemoryContextPreviewDialog(QWidget *parent, QList<MemoryItem> items, MemoryScene scene);
