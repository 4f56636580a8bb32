#pragma once

#include "app/data/workspace/local_doc_linker.h"
#include "app/ui/shell/link_docs_selection.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The dialog that lists the Markdown files of a Space's folder for linking:
// a title with Select All / Deselect All, a note on two-way editing, then a
// progress ring while the folder is scanned, the "no files" text, or the
// list (files linked already are shown as inert "Linked" rows), and Cancel
// beside "Link Selected (n)". It only scans, shows and selects.
class LinkLocalDocsDialog : public QDialog {
    Q_OBJECT
public:
    LinkLocalDocsDialog(QString folder, QSet<QString> linkedPaths, QWidget *parent = nullptr);

    // The scan's result: loading ends and the body shows the files.
    void setEntries(QList<LocalMdEntry> entries);
    bool loading() const { return m_loading; }
    const LinkDocsSelection &selection() const { return m_selection; }

    // Parts as shown (tests).
    QAbstractButton *toggleAllButton() const;
    QPushButton *linkButton() const { return m_link; }
    // The row of entry index, in entry order.
    QAbstractButton *row(int index) const;
    QLabel *emptyLabel() const { return m_empty; }

private:
    void _fillList();
    void _refresh();

    QString m_folder;
    LinkDocsSelection m_selection;
    bool m_loading = true;

    QAbstractButton *m_toggleAll = nullptr;
    QWidget *m_ring = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_listArea = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QList<QAbstractButton *> m_rows;
    QPushButton *m_link = nullptr;
};

// Opens the dialog over parent's window for folder, scans it at once and
// gives the chosen entries in scan order, or none when it is cancelled or
// dismissed. A file whose path is in linkedPaths cannot be chosen.
QCoro::Task<std::optional<QList<LocalMdEntry>>> showLinkLocalDocsDialog(QWidget *parent, QSet<QString> linkedPaths,
                                                                        QString folder);
