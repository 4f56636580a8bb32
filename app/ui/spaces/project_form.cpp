/*
 * Holds the Space form's decisions apart from its widgets. The constructor computes the parent
 * candidates once, and selectParent() accepts a uuid only from that list, so a chosen parent is
 * always a candidate. Title and hint follow from the mode and that choice. submit() checks the
 * name and joins the typed texts with the chosen parent.
 */
#include "app/ui/spaces/project_form.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/workspace/confirmed_folders.h"

ProjectForm::ProjectForm(const QList<Project> &projects, std::optional<Project> initial,
                         std::optional<QString> initialParentUuid)
    : m_initial(std::move(initial))
    , m_candidates(ProjectTree::validParentsFor(projects, m_initial))
    , m_initialFolderConfirmed(m_initial && ConfirmedFolders::contains(m_initial->workspacePath))
{
    std::optional<QString> proposed = std::move(initialParentUuid);
    // The edited Space's own parent takes precedence over the proposed one.
    if (m_initial && !m_initial->parentUuid.isEmpty())
        proposed = m_initial->parentUuid;
    selectParent(proposed);
}

void ProjectForm::selectParent(const std::optional<QString> &uuid)
{
    // Cleared first, so an unknown uuid ends at the top level instead of keeping the former
    // choice.
    m_parent.reset();
    if (!uuid)
        return;
    for (const ProjectTreeNode &candidate : m_candidates) {
        if (candidate.project.uuid == *uuid) {
            m_parent = uuid;
            return;
        }
    }
}

std::optional<QString> ProjectForm::selectedParentPath() const
{
    if (!m_parent)
        return std::nullopt;
    for (const ProjectTreeNode &candidate : m_candidates) {
        if (candidate.project.uuid == *m_parent)
            return candidate.path;
    }
    return std::nullopt;
}

QString ProjectForm::title() const
{
    if (editMode())
        return trPair(QStringLiteral("编辑空间"), QStringLiteral("Edit Space"));
    if (subSpaceMode())
        return trPair(QStringLiteral("新建子空间"), QStringLiteral("New Sub-Space"));
    return trPair(QStringLiteral("新建空间"), QStringLiteral("New Space"));
}

QString ProjectForm::nameHint() const
{
    if (subSpaceMode())
        return trPair(QStringLiteral("输入子空间名称，回车创建"),
                      QStringLiteral("Sub-Space name, press Enter to create"));
    return trPair(QStringLiteral("例如：工作、Tessaline"), QStringLiteral("e.g. Work, Tessaline"));
}

QString ProjectForm::initialName() const
{
    return m_initial ? m_initial->name : QString();
}

QString ProjectForm::initialBrief() const
{
    return m_initial ? m_initial->brief : QString();
}

QString ProjectForm::initialFolder() const
{
    return m_initial ? m_initial->workspacePath : QString();
}

// Both sides are trimmed before comparing. With "/a/b" stored and unconfirmed, typing "/a/b "
// gives true, while "/a/c" or an empty field gives false. When creating it is false throughout.
bool ProjectForm::folderNeedsConfirmation(const QString &folder) const
{
    const QString trimmed = trimText(folder);
    return editMode() && !m_initialFolderConfirmed && !trimmed.isEmpty() && trimmed == trimText(initialFolder());
}

QString ProjectForm::folderNotice() const
{
    return trPair(QStringLiteral("此目录来自其他设备或 Agent：关联文件只读取，不写回。"),
                  QStringLiteral("This folder was set on another device or by an agent: linked files are read, "
                                 "not written back."));
}

QString ProjectForm::allowWriteBackText() const
{
    return trPair(QStringLiteral("允许写回此目录"), QStringLiteral("Allow writing back to this folder"));
}

std::optional<ProjectFormResult> ProjectForm::submit(const QString &name, const QString &brief, const QString &folder,
                                                     bool allowWriteBack)
{
    const QString trimmed = trimText(name);
    if (trimmed.isEmpty()) {
        m_error = trPair(QStringLiteral("请输入空间名称"), QStringLiteral("Please enter a Space name"));
        return std::nullopt;
    }
    m_error.reset();
    const QString trimmedFolder = trimText(folder);
    // An empty folder is never confirmed. The stored, unconfirmed folder needs the tick; a
    // different one is confirmed without it.
    const bool confirmFolder =
        !trimmedFolder.isEmpty() && (allowWriteBack || !folderNeedsConfirmation(trimmedFolder));
    // Filled by position, so the order must match the fields of ProjectFormResult.
    return ProjectFormResult{trimmed, trimText(brief), trimmedFolder, m_parent, confirmFolder};
}
