/*
 * Holds the state of the scene dialog without any widget: the scene being edited, the chosen icon
 * key and the last error. Whether a scene was given decides the texts and opening values, and
 * submit() either fills the error or returns a draft.
 */
#include "app/ui/memory/memory_scene_form.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/theme/l10n.h"

// m_icon reads m_initial, not the moved-from parameter, which works because m_initial is declared
// first.
MemorySceneForm::MemorySceneForm(std::optional<MemoryScene> initial)
    : m_initial(std::move(initial))
    , m_icon(m_initial ? m_initial->icon : QStringLiteral("auto_awesome"))
{
}

QString MemorySceneForm::title() const
{
    return editMode() ? trPair(QStringLiteral("编辑记忆场景"), QStringLiteral("Edit Memory Scene"))
                      : trPair(QStringLiteral("新建记忆场景"), QStringLiteral("New Memory Scene"));
}

QString MemorySceneForm::submitLabel() const
{
    return editMode() ? L10n::save() : trPair(QStringLiteral("创建"), QStringLiteral("Create"));
}

QString MemorySceneForm::initialName() const
{
    return m_initial ? m_initial->name : QString();
}

QString MemorySceneForm::initialSummary() const
{
    return m_initial ? m_initial->summary : QString();
}

std::optional<MemorySceneDraft> MemorySceneForm::submit(const QString &name, const QString &summary)
{
    const QString trimmed = trimText(name);
    if (trimmed.isEmpty()) {
        m_error = trPair(QStringLiteral("请输入场景名称"), QStringLiteral("Please enter a scene name"));
        return std::nullopt;
    }
    m_error.reset();
    // The icon key goes out unchecked, so an unknown stored key survives an edit of the name.
    return MemorySceneDraft{trimmed, trimText(summary), m_icon};
}
