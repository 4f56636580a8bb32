/*
 * Decides what a scene's page contains and what its parts are called, working on plain data and
 * building no widgets. groupCards sorts the loaded cards into lists, and pageSections and
 * filterTabs read those lists to choose the sections and the tab counts. Titles, hints and labels
 * take a profile flag and then use their own wording in place of the general texts of each kind.
 * sceneChange compares two scene records to tell whether the cards must be read again. The
 * functions keep no state between calls, so the same input gives the same page, apart from the
 * language that trPair and L10n pick.
 */
#include "app/ui/memory/memory_scene_page_rules.h"

#include "app/common/tr.h"
#include "app/ui/theme/l10n.h"

using namespace Qt::StringLiterals;

namespace MemoryScenePageRules {

// Returns a reference into this object, so it is valid only while the CardGroups lives. Knowledge
// leaves the switch by break and shares the final return, which gives the function a result on
// every path.
const QList<MemoryItem> &CardGroups::ofKind(MemoryItemKind kind) const
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return principle;
    case MemoryItemKind::Example:
        return example;
    case MemoryItemKind::Knowledge:
        break;
    }
    return knowledge;
}

// Cards are appended one by one, so each list keeps the loaded order. An active card is stored
// twice, in active and in the list of its kind, so active.size() equals the sum of the three kind
// lists. Pending and history cards are not split by kind.
CardGroups groupCards(const QList<MemoryItem> &items)
{
    CardGroups groups;
    for (const MemoryItem &card : items) {
        switch (card.status) {
        case MemoryItemStatus::Pending:
            groups.pending.append(card);
            break;
        case MemoryItemStatus::Active:
            groups.active.append(card);
            if (card.kind == MemoryItemKind::Principle)
                groups.principle.append(card);
            else if (card.kind == MemoryItemKind::Example)
                groups.example.append(card);
            else
                groups.knowledge.append(card);
            break;
        case MemoryItemStatus::Superseded:
        case MemoryItemStatus::Archived:
            groups.history.append(card);
            break;
        }
    }
    return groups;
}

const QList<MemoryItemKind> &kindOrder()
{
    static const QList<MemoryItemKind> order{MemoryItemKind::Knowledge, MemoryItemKind::Principle,
                                             MemoryItemKind::Example};
    return order;
}

PageSections pageSections(const CardGroups &groups, std::optional<MemoryItemKind> filter)
{
    PageSections sections;
    sections.pending = !groups.pending.isEmpty();
    sections.history = !groups.history.isEmpty();
    // Only active cards count here: a scene with two pending cards and no active one shows the
    // pending section and the empty outline together. The filter is ignored in that case, and no
    // kind section is listed.
    if (groups.active.isEmpty()) {
        sections.emptyOutline = true;
        return sections;
    }
    sections.filterBar = true;
    for (const MemoryItemKind kind : kindOrder()) {
        // With four knowledge cards and no principle, no filter gives just Knowledge, while a
        // filter on Principle gives just Principle, although it is empty.
        if (filter ? *filter == kind : !groups.ofKind(kind).isEmpty())
            sections.kindSections.append(kind);
    }
    return sections;
}

bool isProfile(const MemoryScene &scene)
{
    return scene.slug == u"profile"_s;
}

int columnMaxWidth(bool profile)
{
    return profile ? 940 : 740;
}

namespace {

// What the profile scene calls a kind's section and the hint under it.
struct ProfileKindTexts {
    QString zhTitle;
    QString enTitle;
    QString zhHint;
    QString enHint;
};

ProfileKindTexts _profileTexts(MemoryItemKind kind)
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return {u"沟通与原则"_s, u"Communication & Principles"_s, u"思考习惯、沟通偏好、判断尺子与协作忌讳"_s,
                u"Thinking habits, communication preferences, criteria, and pet peeves"_s};
    case MemoryItemKind::Example:
        return {u"代表性样本"_s, u"Signature Examples"_s, u"最能代表你审美与表达水准的片段，让 Agent 照这个味儿来"_s,
                u"Samples that best reflect your taste and voice for Agents to follow"_s};
    case MemoryItemKind::Knowledge:
        break;
    }
    // Reached for Knowledge, which leaves the switch above by break.
    return {u"关于我"_s, u"About Me"_s, u"个人背景、长期关注方向、知识基线与核心观点"_s,
            u"Background, long-term focus, knowledge baseline, and core views"_s};
}

} // namespace

QString sectionTitle(MemoryItemKind kind, bool profile)
{
    if (!profile)
        return memoryItemKindSectionTitle(kind);
    const ProfileKindTexts texts = _profileTexts(kind);
    return trPair(texts.zhTitle, texts.enTitle);
}

QString sectionHint(MemoryItemKind kind, bool profile)
{
    if (!profile)
        return memoryItemKindHint(kind);
    const ProfileKindTexts texts = _profileTexts(kind);
    return trPair(texts.zhHint, texts.enHint);
}

QString addLabel(MemoryItemKind kind, bool profile)
{
    if (profile) {
        return kind == MemoryItemKind::Example ? trPair(u"贴样本"_s, u"Add Sample"_s)
                                               : trPair(u"写一条"_s, u"Add"_s);
    }
    // The English prefix ends in a space because the kind's label is joined straight on; the
    // Chinese one needs none.
    return trPair(u"添加"_s, u"Add "_s) + memoryItemKindLabel(kind);
}

QString emptyOutlineIntro(const MemoryScene &scene, bool profile)
{
    if (profile) {
        return trPair(u"这是一份写给 AI 看的个人说明书，从下面任意一节开始记几条："_s,
                      u"This is a personal handbook for AI. Start by adding a few notes to any section below:"_s);
    }
    return trPair(u"这份「"_s + scene.displayName() + u"」档案还是空的，从下面任意一节开始沉淀："_s,
                  u"\""_s + scene.displayName() + u"\" is empty. Start adding notes to any section below:"_s);
}

MemoryItemKind initialKind(std::optional<MemoryItemKind> asked, std::optional<MemoryItemKind> filter)
{
    return asked.value_or(filter.value_or(MemoryItemKind::Knowledge));
}

QString pendingHeading(int count)
{
    const QString n = QString::number(count);
    return trPair(u"待确认的 Agent 记忆提议 ("_s + n + u")"_s, u"Pending Agent Proposals ("_s + n + u")"_s);
}

QString historyHeading(int count)
{
    const QString n = QString::number(count);
    return trPair(u"历史演进与已归档 ("_s + n + u")"_s, u"History & Archived ("_s + n + u")"_s);
}

QList<FilterTab> filterTabs(const CardGroups &groups, bool profile)
{
    // Kinds without cards keep their tab, with a count of 0. Three knowledge cards and two
    // examples give the counts 5, 3, 0 and 2.
    QList<FilterTab> tabs{{std::nullopt, L10n::all(), int(groups.active.size())}};
    for (const MemoryItemKind kind : kindOrder())
        tabs.append({kind, sectionTitle(kind, profile), int(groups.ofKind(kind).size())});
    return tabs;
}

bool writtenByUser(const MemoryItem &card)
{
    return card.source == u"user"_s;
}

bool hasFooter(const MemoryItem &card)
{
    return !writtenByUser(card) || !card.sourceNoteUuid.isEmpty();
}

// MemorySceneView::runCardAction compares these values as plain strings, so a value changed or
// added here must be changed there too. The pin entry has one value for both directions; only its
// label follows card.pinned.
QList<MenuEntry> cardMenu(const MemoryItem &card)
{
    return {
        {u"edit"_s, L10n::edit()},
        {u"pin"_s, card.pinned ? trPair(u"取消核心置顶"_s, u"Unpin Core Memory"_s)
                               : trPair(u"设为核心置顶"_s, u"Pin as Core Memory"_s)},
        {u"supersede"_s, trPair(u"用新结论替代"_s, u"Supersede"_s)},
        {u"archive"_s, trPair(u"归档"_s, u"Archive"_s)},
        {QString(), QString()},
        {u"delete"_s, L10n::deleteWord()},
    };
}

SceneChange sceneChange(const MemoryScene &shown, const MemoryScene &fresh)
{
    // The uuid is compared first, since timestamps and counts of two different scenes say nothing
    // about a change.
    if (shown.uuid != fresh.uuid)
        return SceneChange::Switch;
    // The counts are compared beside the timestamp, so a differing number of active or pending
    // cards asks for a reload even when updatedAt is equal.
    if (shown.updatedAt != fresh.updatedAt || shown.activeCount != fresh.activeCount
        || shown.pendingCount != fresh.pendingCount)
        return SceneChange::Reload;
    return SceneChange::None;
}

QString addedToast(const QString &sceneName)
{
    return trPair(u"已添加到「"_s + sceneName + u"」"_s, u"Added to \""_s + sceneName + u"\""_s);
}

QString approvedToast(const QString &sceneName)
{
    return trPair(u"已采纳进「"_s + sceneName + u"」"_s, u"Approved into \""_s + sceneName + u"\""_s);
}

int characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is skipped as a pair and counted once, so a
        // letter, an emoji outside the BMP and another letter have size 4 but count 3. A surrogate
        // without its partner counts as one, and the bounds check keeps a trailing one from
        // reading past the end.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace MemoryScenePageRules
