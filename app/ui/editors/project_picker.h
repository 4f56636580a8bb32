#pragma once

#include "app/data/notes/project.h"
#include "app/ui/theme/rebuildable.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

// One row of the Space picker's menu.
struct ProjectPickerItem {
    enum class Type { NoSpace, Divider, Space, Archived };

    Type type = Type::Divider;
    QString value{}; // ProjectPickerItem::noSpace or the Space's uuid; empty for a divider
    QString label{}; // a Space's name; an archived one's path with the archived suffix
    int depth = 0;   // a Space's level in the tree of Spaces that are not archived, 0 at the top
    bool current = false;

    static constexpr const char *noSpace = "__none__";

    friend bool operator==(const ProjectPickerItem &, const ProjectPickerItem &) = default;
};

// The menu of the Space picker: "不归属空间"/"No Space"; then, after a
// divider, the Spaces that are not archived in tree order; then, after
// another divider, the archived ones, each as its path among the archived
// Spaces with "（已归档）"/" (Archived)" after it. current is the note's
// Space, if any.
QList<ProjectPickerItem> projectPickerItems(const std::optional<Project> &current, const QList<Project> &projects);

// The popup list of the Space picker. Choosing a row emits picked() with
// the row's value and closes the menu; dismissing it emits nothing.
class ProjectPickerMenu : public QFrame {
    Q_OBJECT
public:
    ProjectPickerMenu(const QList<ProjectPickerItem> &items, QWidget *parent = nullptr);

    const QList<ProjectPickerItem> &items() const { return m_items; }
    // The button of item index; nullptr for a divider.
    QAbstractButton *button(int index) const;

Q_SIGNALS:
    void picked(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ProjectPickerItem> m_items;
    QList<QAbstractButton *> m_buttons;
};

// The Space picker of the document and mind-map editors: a folder mark and
// the note's Space, or "归入空间"/"Move to Space" without one; a click
// opens the menu. Picking "No Space" reports none, a Space its uuid.
class ProjectPickerPill : public QAbstractButton, public Rebuildable {
    Q_OBJECT
public:
    explicit ProjectPickerPill(QWidget *parent = nullptr);

    void setSpaces(const std::optional<Project> &current, const QList<Project> &projects);
    // The text the pill shows.
    QString label() const;
    // Opens the menu under the pill (also what a click does); the menu
    // deletes itself when closed.
    ProjectPickerMenu *openMenu();
    ProjectPickerMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;
    void rebuild() override;

Q_SIGNALS:
    void picked(const std::optional<QString> &uuid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Project> m_current;
    QList<Project> m_projects;
    QPointer<ProjectPickerMenu> m_menu;
};
