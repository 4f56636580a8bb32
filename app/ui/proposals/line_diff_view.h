#pragma once

#include "app/data/notes/note_diff.h"

#include <QAbstractListModel>
#include <QListView>

// The lines of a diff as list rows: "− " and the line on the danger colours
// for a removed line, "+ " and the line in green for an added one, two
// blanks and the line for an unchanged one.
class DiffLineModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DiffLineModel(QList<DiffLine> lines, QObject *parent = nullptr);

    // A row's text as shown, its marker included.
    static QString rowText(const DiffLine &line);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<DiffLine> m_lines;
    QFont m_font;
    int m_rowHeight;
};

// A line diff in monospaced rows. Only the rows in view are drawn, so a
// long diff opens at once. Selected rows copy with the usual shortcut.
class LineDiffView final : public QListView {
    Q_OBJECT
public:
    explicit LineDiffView(QList<DiffLine> lines, QWidget *parent = nullptr);

    const DiffLineModel &diffModel() const { return *m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    DiffLineModel *m_model;
};
