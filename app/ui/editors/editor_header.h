#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ProjectPickerPill;
class QBoxLayout;
class QHBoxLayout;

// The bar at the top of every editor: the note's title ("（未命名）"/
// "(Untitled)" when empty) over its creation time and the editor's status
// text, then the Space picker when the editor offers one, then the editor's
// buttons in the order added; a thin rule below. Where the bar is too narrow
// for all of it in one line, the picker and the buttons go on a line of their
// own, so the status is never cut and the title keeps a few words.
class EditorHeader : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    explicit EditorHeader(QWidget *parent = nullptr);

    void setNote(const Note &note);
    void setStatusText(const QString &statusText);
    // The picker shows when projects is not empty and pickable is set;
    // project is the note's Space, if any.
    void setSpaces(const std::optional<Project> &project, const QList<Project> &projects, bool pickable);
    // Appends one of the editor's buttons at the right end.
    void addButton(QWidget *button);

    QString titleText() const;
    // The creation time, " · " and the status text.
    QString subtitleText() const;
    // nullptr while the picker is hidden.
    ProjectPickerPill *picker() const;

    void rebuild() override;

Q_SIGNALS:
    // The Space chosen in the picker (none for "No Space").
    void projectPicked(const std::optional<QString> &uuid);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class ElidedLabel;

    // One line, or the tools under the texts when one line cannot hold them.
    void arrange();

    Note m_note;
    QString m_status;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    ProjectPickerPill *m_picker = nullptr;
    QBoxLayout *m_row = nullptr;
    QHBoxLayout *m_tools = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
