/*
 * Holds a card dialog's choices and wording apart from its widgets. The constructor settles the
 * starting values, either from an existing card or from separate defaults; the label and
 * placeholder getters then choose their text by the current kind on each call, so a caller must
 * read them again after the kind changes. submit checks the texts it is given and returns a draft,
 * or sets the error and returns nothing.
 */
#include "app/ui/memory/memory_item_form.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/theme/l10n.h"

MemoryItemForm::MemoryItemForm(QList<MemoryScene> scenes, MemoryItemDialogOptions options)
    : m_scenes(std::move(scenes))
    , m_editMode(options.initial.has_value())
    , m_dialogTitle(std::move(options.dialogTitle))
    , m_submitLabel(std::move(options.submitLabel))
{
    // Reading options here is fine although its two strings were moved out above: the initial card
    // was not touched.
    if (const std::optional<MemoryItem> &card = options.initial) {
        m_sceneUuid = card->sceneUuid;
        m_kind = card->kind;
        m_pinned = card->pinned;
        m_initialTitle = card->title;
        m_initialContent = card->content;
        m_initialRationale = card->rationale;
        // An existing card settles everything, so the separate initial scene, kind, title and
        // content are ignored when one is given.
        return;
    }
    // The given scene wins, then the first of the list. With neither, m_sceneUuid is not assigned
    // here, and submit refuses a draft while it is empty. The list is read from m_scenes because
    // the parameter has been moved from.
    if (options.initialSceneUuid)
        m_sceneUuid = *options.initialSceneUuid;
    else if (!m_scenes.isEmpty())
        m_sceneUuid = m_scenes.first().uuid;
    m_kind = options.initialKind.value_or(MemoryItemKind::Knowledge);
    m_initialTitle = options.initialTitle.value_or(QString());
    m_initialContent = options.initialContent.value_or(QString());
}

QString MemoryItemForm::title() const
{
    // An empty title counts as not given and falls back to the wording for editing or adding;
    // submitLabel treats its text the same way.
    if (!m_dialogTitle.isEmpty())
        return m_dialogTitle;
    return m_editMode ? trPair(QStringLiteral("编辑记忆卡片"), QStringLiteral("Edit Memory Card"))
                      : trPair(QStringLiteral("添加记忆卡片"), QStringLiteral("Add Memory Card"));
}

QString MemoryItemForm::submitLabel() const
{
    if (!m_submitLabel.isEmpty())
        return m_submitLabel;
    return m_editMode ? L10n::save() : trPair(QStringLiteral("添加"), QStringLiteral("Add"));
}

QString MemoryItemForm::titleLabel() const
{
    return isExample() ? trPair(QStringLiteral("示例标题"), QStringLiteral("Example Title"))
                       : trPair(QStringLiteral("一句话结论 / 标题"), QStringLiteral("One-line Takeaway / Title"));
}

QString MemoryItemForm::titlePlaceholder() const
{
    return isExample() ? trPair(QStringLiteral("例如：我满意的产品复盘开头写法"),
                                QStringLiteral("e.g. Opening style I like for product postmortems"))
                       : trPair(QStringLiteral("尽量浓缩成一句可直接判断的话"),
                                QStringLiteral("Distill into one actionable sentence"));
}

QString MemoryItemForm::contentLabel() const
{
    return isExample() ? trPair(QStringLiteral("样本片段正文"), QStringLiteral("Sample Excerpt"))
                       : trPair(QStringLiteral("展开内容（可选）"), QStringLiteral("Details (optional)"));
}

QString MemoryItemForm::contentPlaceholder() const
{
    return isExample() ? trPair(QStringLiteral("贴一段真实样本片段（文章段落、文案、代码风格、拆解结构等）"),
                                QStringLiteral("Paste a real sample (paragraph, copy, code style, breakdown, etc.)"))
                       : trPair(QStringLiteral("补充细节、背景或具体做法（保持精炼，避免长篇流水账）"),
                                QStringLiteral("Add context or specifics (keep it concise)"));
}

QString MemoryItemForm::rationaleLabel() const
{
    return isExample() ? trPair(QStringLiteral("为什么好（告诉 Agent 要学它的哪一点）"),
                                QStringLiteral("Why it works (what the Agent should learn from it)"))
                       : trPair(QStringLiteral("适用说明 / 原因（可选）"), QStringLiteral("Scope / Rationale (optional)"));
}

QString MemoryItemForm::rationalePlaceholder() const
{
    return isExample() ? trPair(QStringLiteral("例如：克制、短句、先给结论再给证据，不喊口号"),
                                QStringLiteral("e.g. Restrained, short sentences, conclusion first, no hype"))
                       : trPair(QStringLiteral("例如：仅适用于技术文章，不适用于日常随手记"),
                                QStringLiteral("e.g. Only for technical articles, not casual notes"));
}

// The fewest and the most text lines of the content field, in that order; the dialog turns them
// into its minimum and maximum height.
std::pair<int, int> MemoryItemForm::contentLines() const
{
    return isExample() ? std::pair{4, 7} : std::pair{3, 5};
}

// Checks the title before the scene and stops at the first failure, so one error shows at a time:
// with both missing, the user is asked for the title first.
std::optional<MemoryItemDraft> MemoryItemForm::submit(const QString &title, const QString &content,
                                                      const QString &rationale)
{
    const QString trimmedTitle = trimText(title);
    // Tested after trimming, so a title that trimText reduces to nothing is refused like an empty
    // one.
    if (trimmedTitle.isEmpty()) {
        m_error = trPair(QStringLiteral("请输入一句话标题"), QStringLiteral("Please enter a one-line title"));
        return std::nullopt;
    }
    if (m_sceneUuid.isEmpty()) {
        m_error = trPair(QStringLiteral("请选择归属场景"), QStringLiteral("Please choose a scene"));
        return std::nullopt;
    }
    // Clears what an earlier failed attempt left behind.
    m_error.reset();
    // The values are matched by position, and title, content and rationale are all strings, so a
    // swap would compile unnoticed. Content and rationale may be empty, whatever the kind.
    return MemoryItemDraft{m_sceneUuid, m_kind, trimmedTitle, trimText(content), trimText(rationale), m_pinned};
}
