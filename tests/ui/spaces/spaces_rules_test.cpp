/*
 * Checks the decisions behind the Spaces UI on plain data, with no section or dialog widget: where
 * a dragged Space or note may land, which rows, labels and menu items a tree yields, what the
 * Space form accepts, and how the link dialog's selection counts. Many of the tests run on one
 * small tree of eight Spaces, built afresh on every call, so no test can spoil it for another.
 * Tables of cases feed the parameterised tests, and the rest walk one object through a sequence of
 * steps. The language is shared state: the expected texts are Chinese until showEnglish(true) has
 * run, and English after it.
 */
#include "app/data/workspace/confirmed_folders.h"
#include "app/ui/shell/link_docs_selection.h"
#include "app/ui/spaces/project_form.h"
#include "app/ui/spaces/space_messages.h"
#include "app/ui/spaces/spaces_tree_rules.h"
#include "tests/ui/ui_fixture.h"

#include <QStringList>

namespace {

// The language sits in a process-wide singleton, so a call holds until the next one. Texts asked
// for afterwards come out in the new language, while strings fetched earlier keep the old one.
void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// The uuid doubles as the name, so expected lists can be written as letters. An empty parent means
// a top-level Space.
Project space(const QString &uuid, const QString &parent = {}, ProjectStatus status = ProjectStatus::Active)
{
    Project project;
    project.uuid = uuid;
    project.name = uuid;
    project.parentUuid = parent;
    project.status = status;
    return project;
}

// A > B > C and D > G, top-level D; E archived with its active child F;
// H archived under D.
QList<Project> tree()
{
    // The A branch already uses all three levels and the D branch only two, which gives the drop
    // and parent rules both a full and a part-filled branch. E and H cover the two archived
    // positions: one at the top with an active child, one below an active parent.
    return {space("A"),      space("B", "A"),
            space("C", "B"), space("D"),
            space("G", "D"), space("E", {}, ProjectStatus::Archived),
            space("F", "E"), space("H", "D", ProjectStatus::Archived)};
}

// Keeps the order of the rows, so a comparison with the result checks the sorting as well as the
// membership.
QStringList uuids(const QList<ProjectTreeNode> &rows)
{
    QStringList out;
    for (const ProjectTreeNode &row : rows)
        out.append(row.project.uuid);
    return out;
}

// Takes the row from ProjectTree::flatten, so its depth and child data are worked out from the
// tree and not set by hand. An unknown uuid gives a default-built node and no failure of its own,
// so a mistyped letter shows up only in the caller's expectations.
ProjectTreeNode nodeOf(const QList<Project> &projects, const QString &uuid)
{
    for (const ProjectTreeNode &row : ProjectTree::flatten(projects)) {
        if (row.project.uuid == uuid)
            return row;
    }
    return {};
}

} // namespace

// ---- Dropping a Space ----

struct SpaceDropCase {
    // Becomes the last part of the test's name. GoogleTest wants it unique within the table and
    // made of letters, digits and underscores only.
    const char *name;
    const char *dragged;
    const char *target; // nullptr: the section header
    bool accepted;
};

class SpaceDropTest : public UiFixture, public testing::WithParamInterface<SpaceDropCase> {};

TEST_P(SpaceDropTest, FollowsTheThreeLevelRule)
{
    const SpaceDropCase &c = GetParam();
    // The null pointer has to be told apart before conversion: QString::fromLatin1(nullptr) is an
    // empty string, which would make an optional that holds a value and no longer means the
    // header.
    const std::optional<QString> target =
        c.target ? std::optional<QString>(QString::fromLatin1(c.target)) : std::nullopt;
    EXPECT_EQ(SpacesTreeRules::canDropProject(tree(), QString::fromLatin1(c.dragged), target), c.accepted);
}

// A move is judged by the height of the dragged branch plus the depth of its target. B carries C:
// under D that gives D, B, C, three levels, but under G it gives D, G, B, C, four. G alone fits
// under B (A, B, G) and not under C. F is shown at the top level, yet its stored parent is still
// E, so dropping it on the header does change something and is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, SpaceDropTest,
                         testing::Values(SpaceDropCase{"TallSubtreeUnderTopLevel", "B", "D", true},
                                         SpaceDropCase{"TallSubtreeUnderSecondLevel", "B", "G", false},
                                         SpaceDropCase{"OntoOwnDescendant", "A", "C", false},
                                         SpaceDropCase{"OntoOwnParent", "C", "B", false},
                                         SpaceDropCase{"OntoItself", "D", "D", false},
                                         SpaceDropCase{"LeafUnderThirdLevel", "G", "C", false},
                                         SpaceDropCase{"LeafUnderSecondLevel", "G", "B", true},
                                         SpaceDropCase{"TopLevelOntoHeader", "A", nullptr, false},
                                         SpaceDropCase{"ChildOntoHeader", "C", nullptr, true},
                                         SpaceDropCase{"ChildOfArchivedOntoHeader", "F", nullptr, true},
                                         SpaceDropCase{"ArchivedIsNotDragged", "E", "D", false},
                                         SpaceDropCase{"ArchivedTakesNothing", "G", "E", false},
                                         SpaceDropCase{"UnknownSpace", "Z", "D", false}),
                         [](const testing::TestParamInfo<SpaceDropCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- Dropping a note ----

struct NoteDropCase {
    const char *name;
    NoteKind kind;
    DocFormat format;
    // An empty string stands for a note that is in no Space.
    const char *noteSpace;
    bool accepted;
};

class NoteDropTest : public UiFixture, public testing::WithParamInterface<NoteDropCase> {};

TEST_P(NoteDropTest, TakesDocumentsFromElsewhereOnly)
{
    const NoteDropCase &c = GetParam();
    Note note;
    note.kind = c.kind;
    note.docFormat = c.format;
    note.projectUuid = QString::fromLatin1(c.noteSpace);
    // The target is Space A in every case, so a note whose Space is "A" would not move at all and
    // has to be refused.
    EXPECT_EQ(SpacesTreeRules::canDropNoteToProject(note, QStringLiteral("A")), c.accepted);
}

// The kind decides before the Space does: a memo and a mind map are refused although neither is in
// A. The format plays no part, since a paper from B is taken just as a Markdown document is.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteDropTest,
    testing::Values(NoteDropCase{"DocFromOtherSpace", NoteKind::Doc, DocFormat::Markdown, "B", true},
                    NoteDropCase{"DocWithoutSpace", NoteKind::Doc, DocFormat::Markdown, "", true},
                    NoteDropCase{"PaperFromOtherSpace", NoteKind::Doc, DocFormat::Paper, "B", true},
                    NoteDropCase{"DocAlreadyThere", NoteKind::Doc, DocFormat::Markdown, "A", false},
                    NoteDropCase{"Memo", NoteKind::Memo, DocFormat::Markdown, "", false},
                    NoteDropCase{"MindMap", NoteKind::Mindmap, DocFormat::Markdown, "B", false}),
    [](const testing::TestParamInfo<NoteDropCase> &info) { return std::string(info.param.name); });

// ---- Rows, labels, menu ----

TEST_F(UiFixture, SpacesRowsShowTheActiveTreeAndTheArchivedGroupWhenOpen)
{
    // Nothing is expanded and the archived group is shut. The archived count must still be 2 while
    // the list is empty, because the group's label shows the number before anyone opens it.
    const SpacesTreeRules::Rows closed = SpacesTreeRules::rows(tree(), {}, false);
    // F's parent is archived, so F stands at the top level.
    EXPECT_EQ(uuids(closed.active), QStringList({"A", "D", "F"}));
    EXPECT_EQ(closed.archivedCount, 2);
    EXPECT_TRUE(closed.archived.isEmpty());

    // C appears only because both A and B are in the expanded set. D is not in it, so its child G
    // stays hidden.
    const SpacesTreeRules::Rows open = SpacesTreeRules::rows(tree(), {"A", "B"}, true);
    EXPECT_EQ(uuids(open.active), QStringList({"A", "B", "C", "D", "F"}));
    // Depth counts from zero: A is 0, B is 1, and C at index 2 has depth 2.
    EXPECT_EQ(open.active[2].depth, 2);
    // H leaves its active parent D and is listed in the archived group beside E, so an archived
    // Space never shows up inside the active rows.
    EXPECT_EQ(uuids(open.archived), QStringList({"E", "H"}));
}

TEST_F(UiFixture, SpacesHeaderCountsActiveSpacesOnlyWhileCollapsed)
{
    // Three active Spaces, one of them a sub-Space, and one archived. The count of 3 shows that
    // children are included and archived ones are not.
    const QList<Project> three = {space("A"), space("B", "A"), space("C"), space("X", {}, ProjectStatus::Archived)};
    EXPECT_EQ(SpacesTreeRules::headerLabel(three, true), QStringLiteral("空间 (3)"));
    EXPECT_EQ(SpacesTreeRules::headerLabel(three, false), QStringLiteral("空间"));
    // With no active Space the count is dropped altogether, so a collapsed header never reads
    // "(0)".
    EXPECT_EQ(SpacesTreeRules::headerLabel({space("X", {}, ProjectStatus::Archived)}, true), QStringLiteral("空间"));
    EXPECT_EQ(SpacesTreeRules::archivedLabel(1), QStringLiteral("已归档 (1)"));
    showEnglish(true);
    EXPECT_EQ(SpacesTreeRules::headerLabel(three, true), QStringLiteral("Spaces (3)"));
    EXPECT_EQ(SpacesTreeRules::archivedLabel(2), QStringLiteral("Archived (2)"));
    EXPECT_EQ(SpacesTreeRules::addChildTip(QStringLiteral("Work")), QStringLiteral("New Sub-Space under \"Work\""));
    showEnglish(false);
    EXPECT_EQ(SpacesTreeRules::addChildTip(QStringLiteral("Work")), QStringLiteral("在「Work」下新建子空间"));
}

struct MenuCase {
    const char *name;
    const char *uuid;
    // The order matters too, as the test compares the whole joined string.
    const char *values; // space-separated
    bool mayAddChild;
};

class SpaceMenuTest : public UiFixture, public testing::WithParamInterface<MenuCase> {};

TEST_P(SpaceMenuTest, OffersWhatTheRowAllows)
{
    const MenuCase &c = GetParam();
    // The depth and the archived state come from the flattened tree, and these are what the menu
    // is chosen by.
    const ProjectTreeNode node = nodeOf(tree(), QString::fromLatin1(c.uuid));
    QStringList values;
    for (const SpacesTreeRules::MenuItem &item : SpacesTreeRules::contextMenu(node))
        values.append(item.value);
    // Joining the values makes one comparison that fails on a missing, extra or misplaced item and
    // prints both menus in full.
    EXPECT_EQ(values.join(u' '), QString::fromLatin1(c.values));
    EXPECT_EQ(SpacesTreeRules::mayAddChild(node), c.mayAddChild);
}

// "new_sub" goes away at the third level, where a child would be the fourth, and for archived
// rows. "to_root" needs a Space that is not at the top already, so A lacks it, and H lacks it as
// well because it is archived. The "archive" value is the same in both states; only its text
// differs.
INSTANTIATE_TEST_SUITE_P(Cases, SpaceMenuTest,
                         testing::Values(MenuCase{"TopLevel", "A", "new_sub edit archive delete", true},
                                         MenuCase{"SecondLevel", "B", "new_sub edit to_root archive delete", true},
                                         MenuCase{"ThirdLevel", "C", "edit to_root archive delete", false},
                                         MenuCase{"Archived", "E", "edit archive delete", false},
                                         MenuCase{"ArchivedChild", "H", "edit archive delete", false}),
                         [](const testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });

TEST_F(UiFixture, SpaceMenuNamesArchiveByStateAndMarksDeleteAsDangerous)
{
    // D is an active top-level Space with the items new_sub, edit, archive, delete, so archive is
    // at index 2. An archived row has no new_sub, which puts the same item at index 1 for E below.
    const QList<SpacesTreeRules::MenuItem> active = SpacesTreeRules::contextMenu(nodeOf(tree(), "D"));
    EXPECT_EQ(active[2].text, QStringLiteral("归档空间"));
    EXPECT_EQ(active.last(), (SpacesTreeRules::MenuItem{"delete", QStringLiteral("删除空间"), true}));
    showEnglish(true);
    const QList<SpacesTreeRules::MenuItem> archived = SpacesTreeRules::contextMenu(nodeOf(tree(), "E"));
    EXPECT_EQ(archived[1].text, QStringLiteral("Unarchive Space"));
    EXPECT_FALSE(archived[1].danger);
}

TEST_F(UiFixture, ExpandingAncestorsOpensTheWholeWayUpAndSurvivesCycles)
{
    // Starting from C the walk adds C itself, then B, then A. D was open before and stays open, so
    // the result extends the given set and does not replace it.
    EXPECT_EQ(SpacesTreeRules::withAncestors(tree(), {"D"}, QStringLiteral("C")), QSet<QString>({"A", "B", "C", "D"}));
    EXPECT_EQ(SpacesTreeRules::withAncestors(tree(), {"D"}, std::nullopt), QSet<QString>({"D"}));
    // An empty uuid is treated like no Space at all and must not end up in the set as an entry of
    // its own.
    EXPECT_EQ(SpacesTreeRules::withAncestors(tree(), {}, QString()), QSet<QString>());
    // P and Q are each other's parent. A walk that ended only at a Space without a parent would go
    // round for ever here; it has to stop on meeting a uuid it has already added.
    const QList<Project> cycle = {space("P", "Q"), space("Q", "P")};
    EXPECT_EQ(SpacesTreeRules::withAncestors(cycle, {}, QStringLiteral("P")), QSet<QString>({"P", "Q"}));
}

TEST_F(UiFixture, SpaceToastsQuoteTheNameInEachLanguage)
{
    const QString name = QStringLiteral("研究");
    // Moving a Space and moving a note read the same in Chinese but not in English, where one says
    // "Moved into" and the other "Moved to". The two functions therefore can't be merged on the
    // strength of the Chinese text.
    const QList<std::pair<QString, QString>> zh = {
        {SpaceMessages::created(name), QStringLiteral("已创建空间「研究」")},
        {SpaceMessages::movedInto(name), QStringLiteral("已移入「研究」")},
        {SpaceMessages::movedToTop(name), QStringLiteral("已将「研究」移到顶层")},
        {SpaceMessages::noteMovedTo(name), QStringLiteral("已移入「研究」")},
        {SpaceMessages::archived(name), QStringLiteral("已归档「研究」")},
        {SpaceMessages::restored(name), QStringLiteral("已恢复「研究」")},
        {SpaceMessages::movedToTrash(name), QStringLiteral("已移入回收站「研究」")},
        {SpaceMessages::deleteTitle(name), QStringLiteral("删除空间「研究」？")},
    };
    for (const auto &[shown, expected] : zh)
        EXPECT_EQ(shown, expected);
    showEnglish(true);
    const QString work = QStringLiteral("Work");
    const QList<std::pair<QString, QString>> en = {
        {SpaceMessages::created(work), QStringLiteral("Created Space \"Work\"")},
        {SpaceMessages::movedInto(work), QStringLiteral("Moved into \"Work\"")},
        {SpaceMessages::movedToTop(work), QStringLiteral("Moved \"Work\" to top level")},
        {SpaceMessages::noteMovedTo(work), QStringLiteral("Moved to \"Work\"")},
        {SpaceMessages::archived(work), QStringLiteral("Archived \"Work\"")},
        {SpaceMessages::restored(work), QStringLiteral("Restored \"Work\"")},
        {SpaceMessages::movedToTrash(work), QStringLiteral("Moved \"Work\" to Trash")},
        {SpaceMessages::deleteTitle(work), QStringLiteral("Delete Space \"Work\"?")},
    };
    for (const auto &[shown, expected] : en)
        EXPECT_EQ(shown, expected);
    // The flag says whether the Space has sub-Spaces: with true the text explains that they move
    // up one level, with false it ends on the sentence about the notes.
    EXPECT_TRUE(SpaceMessages::deleteBody(true).contains(QStringLiteral("Sub-spaces will be promoted one level")));
    EXPECT_TRUE(SpaceMessages::deleteBody(false).endsWith(QStringLiteral("All notes inside will remain in All.")));
}

// ---- The Space dialog's form ----

struct FormCase {
    const char *name;
    const char *editing;  // "" creates
    const char *proposed; // parent proposed for a new Space, "" for none
    const char *parent;   // selected parent, "" for none
    // The uuids in the order the form offers them, joined by spaces; "" means that no parent is
    // possible.
    const char *candidates;
    const char *title;
};

class ProjectFormTest : public UiFixture, public testing::WithParamInterface<FormCase> {};

TEST_P(ProjectFormTest, OffersOnlyValidParentsAndTitlesByMode)
{
    const FormCase &c = GetParam();
    const QList<Project> projects = tree();
    std::optional<Project> editing;
    // No Space in the tree has an empty uuid, so the "" of a creating case matches nothing,
    // editing stays empty and the form starts in its create mode.
    for (const Project &project : projects) {
        if (project.uuid == QLatin1String(c.editing))
            editing = project;
    }
    // Looks at the first character only, which is enough to tell "" from a real uuid.
    const std::optional<QString> proposed =
        *c.proposed ? std::optional<QString>(QString::fromLatin1(c.proposed)) : std::nullopt;
    const ProjectForm form(projects, editing, proposed);
    EXPECT_EQ(form.selectedParent().value_or(QString()), QString::fromLatin1(c.parent));
    EXPECT_EQ(uuids(form.parentCandidates()).join(u' '), QString::fromLatin1(c.candidates));
    EXPECT_EQ(form.title(), QString::fromUtf8(c.title));
    // The extra options start folded for a new Space and open for an existing one, whose values
    // should be in view.
    EXPECT_EQ(form.moreOptionsOpen(), editing.has_value());
}

// A new Space may go under any active Space of the first two levels: A B D G F. C is at the third
// level, E and H are archived. Proposing one of these falls back to no parent, and the title then
// reads as for a top-level Space. When editing, the branch being moved counts: B brings C along,
// so only the top-level A, D and F are left, and A with its three levels fits nowhere. F loses its
// archived parent E as the selected one.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFormTest,
                         testing::Values(FormCase{"CreateTopLevel", "", "", "", "A B D G F", "新建空间"},
                                         FormCase{"CreateUnderSecondLevel", "", "B", "B", "A B D G F", "新建子空间"},
                                         FormCase{"ProposedArchivedParent", "", "E", "", "A B D G F", "新建空间"},
                                         FormCase{"ProposedFourthLevel", "", "C", "", "A B D G F", "新建空间"},
                                         FormCase{"EditKeepsItsParent", "C", "", "B", "A B D G F", "编辑空间"},
                                         FormCase{"EditNeverOffersOwnSubtree", "B", "", "A", "A D F", "编辑空间"},
                                         FormCase{"EditUnderArchivedParent", "F", "", "", "A B D G", "编辑空间"},
                                         FormCase{"EditFullHeightRoot", "A", "", "", "", "编辑空间"}),
                         [](const testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

TEST_F(UiFixture, ProjectFormFollowsTheParentChoiceAndChecksTheName)
{
    // One form goes through the whole test, so each check also shows that title, path and hint
    // follow the latest choice and are not fixed at construction.
    ProjectForm form(tree(), std::nullopt);
    EXPECT_EQ(form.nameHint(), QStringLiteral("例如：工作、Tessaline"));
    form.selectParent(QStringLiteral("B"));
    EXPECT_EQ(form.title(), QStringLiteral("新建子空间"));
    EXPECT_EQ(form.selectedParentPath(), QStringLiteral("A / B"));
    EXPECT_EQ(form.nameHint(), QStringLiteral("输入子空间名称，回车创建"));
    form.selectParent(std::nullopt);
    EXPECT_EQ(form.title(), QStringLiteral("新建空间"));
    EXPECT_FALSE(form.selectedParentPath());
    form.selectParent(QStringLiteral("C")); // no candidate: the top level
    EXPECT_FALSE(form.selectedParent());

    EXPECT_FALSE(form.submit(QStringLiteral(" \u3000 "), {}, {}));
    EXPECT_EQ(form.error(), QStringLiteral("请输入空间名称"));
    // The error stays after a refused submit until it is cleared, which is what the dialog relies
    // on when the user starts typing again.
    form.clearError();
    EXPECT_FALSE(form.error());

    form.selectParent(QStringLiteral("D"));
    const std::optional<ProjectFormResult> result =
        form.submit(QStringLiteral("  Plans "), QStringLiteral(" \t"), QStringLiteral("  "));
    // The name loses its outer spaces, and a brief or folder of nothing but white space becomes
    // empty. The tab in the brief shows that more than plain spaces are stripped.
    EXPECT_EQ(result, (ProjectFormResult{QStringLiteral("Plans"), QString(), QString(), QStringLiteral("D")}));
    EXPECT_FALSE(form.error());
}

// Whether a folder in the Space dialog needs the user's confirmation, and
// whether the result confirms it.
struct FolderCase {
    const char *name;
    bool editing;        // else creating
    bool storedConfirmed; // the edited Space's "/peer/docs" is confirmed here
    // Given as typed, outer spaces included, so the cases also check that the folder is compared
    // after trimming.
    const char *typed;   // the folder field as submitted
    bool allowTicked;
    bool needsConfirmation;
    bool confirms;
};

class ProjectFolderTest : public UiFixture, public testing::WithParamInterface<FolderCase> {};

TEST_P(ProjectFolderTest, OnlyAFolderTheUserChoseOrConfirmedIsConfirmed)
{
    const FolderCase &c = GetParam();
    Project edited = space(QStringLiteral("A"));
    edited.workspacePath = QStringLiteral("/peer/docs");
    // An assertion and not an expectation, since the case would test something else if the folder
    // could not be confirmed beforehand.
    if (c.storedConfirmed) {
        ASSERT_TRUE(ConfirmedFolders::confirm(edited.workspacePath));
    }
    ProjectForm form({edited}, c.editing ? std::optional<Project>(edited) : std::nullopt);
    const QString typed = QString::fromUtf8(c.typed);

    // Asked before submitting, as the dialog must know whether to show its notice while the user
    // is still typing.
    EXPECT_EQ(form.folderNeedsConfirmation(typed), c.needsConfirmation);
    const std::optional<ProjectFormResult> result = form.submit(QStringLiteral("A"), {}, typed, c.allowTicked);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->confirmFolder, c.confirms);
}

// Only a folder that was stored before and never confirmed raises the question. Typing
// "/mine/notes" is itself the user's choice and confirms at once, in a new Space as in an existing
// one. Leaving "/peer/docs" as it was confirms nothing unless the box is ticked, and the spaces in
// " /peer/docs " don't make it a different folder. With the folder cleared there is nothing to
// confirm, so even a ticked box gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFolderTest,
    testing::Values(FolderCase{"CreatingWithAFolder", false, false, " /mine/notes ", false, false, true},
                    FolderCase{"CreatingWithoutAFolder", false, false, " ", false, false, false},
                    FolderCase{"EditingAFolderFromElsewhere", true, false, "/peer/docs", false, true, false},
                    FolderCase{"EditingItWithTheBoxTicked", true, false, " /peer/docs ", true, true, true},
                    FolderCase{"EditingToAnotherFolder", true, false, "/mine/notes", false, false, true},
                    FolderCase{"EditingAConfirmedFolder", true, true, "/peer/docs", false, false, true},
                    FolderCase{"ClearingTheFolder", true, false, "", true, false, false}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST_F(UiFixture, TheUnconfirmedFolderNoticeReadsInEachLanguage)
{
    // The same form answers in both languages, which holds only as long as the texts are made when
    // asked for and not stored in the constructor.
    const ProjectForm form({}, std::nullopt);
    showEnglish(false);
    EXPECT_EQ(form.folderNotice(), QStringLiteral("此目录来自其他设备或 Agent：关联文件只读取，不写回。"));
    EXPECT_EQ(form.allowWriteBackText(), QStringLiteral("允许写回此目录"));
    showEnglish(true);
    EXPECT_EQ(form.folderNotice(),
              QStringLiteral("This folder was set on another device or by an agent: linked files are read, not "
                             "written back."));
    EXPECT_EQ(form.allowWriteBackText(), QStringLiteral("Allow writing back to this folder"));
}

// ---- The link dialog's list ----

struct SizeCase {
    qint64 bytes;
    const char *text;
};

class LinkSizeTest : public UiFixture, public testing::WithParamInterface<SizeCase> {};

TEST_P(LinkSizeTest, BytesBelowOneKilobyteElseKilobytesWithOneDecimal)
{
    EXPECT_EQ(LinkDocsSelection::sizeText(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

// 1023 and 1024 sit on either side of the switch to kilobytes, and 1536 / 1024 = 1.5 shows the
// decimal. There is no larger unit: 5 * 1024 * 1024 bytes come out as 5120.0 KB.
INSTANTIATE_TEST_SUITE_P(Sizes, LinkSizeTest,
                         testing::Values(SizeCase{0, "0 B"}, SizeCase{1023, "1023 B"}, SizeCase{1024, "1.0 KB"},
                                         SizeCase{1536, "1.5 KB"}, SizeCase{5 * 1024 * 1024, "5120.0 KB"}));

namespace {

// Makes entries in memory whose full path is "/w/" plus the name, the same form as the linked
// paths and toggles in the tests below. A path spelt differently would not match its entry.
QList<LocalMdEntry> files(const QStringList &names)
{
    QList<LocalMdEntry> entries;
    for (const QString &name : names)
        entries.append({QStringLiteral("/w/") + name, name, 10});
    return entries;
}

} // namespace

TEST_F(UiFixture, LinkSelectionWithEverythingLinkedOffersNothing)
{
    // The constructor takes the paths that are linked already. Both files are among them, so no
    // toggle text is offered and neither a single toggle nor toggling all may select anything.
    LinkDocsSelection selection({QStringLiteral("/w/a.md"), QStringLiteral("/w/b.md")});
    selection.setEntries(files({"a.md", "b.md"}));
    EXPECT_FALSE(selection.toggleAllText());
    selection.toggle(QStringLiteral("/w/a.md"));
    selection.toggleAll();
    EXPECT_EQ(selection.selectedCount(), 0);
    EXPECT_EQ(selection.linkButtonText(), QStringLiteral("关联所选"));
    EXPECT_TRUE(selection.chosen().isEmpty());
}

TEST_F(UiFixture, LinkSelectionSelectAllTogglesOverTheAvailableFiles)
{
    struct Step {
        const char *action; // a path to toggle, or "all"
        const char *toggleText;
        const char *linkText;
    };
    LinkDocsSelection selection({QStringLiteral("/w/linked.md")});
    selection.setEntries(files({"a.md", "linked.md", "b.md", "c.md"}));
    // Only a, b and c can be chosen. Selecting all after b fills up to 3 and does not invert the
    // choice. Taking a away leaves 2 and brings the select-all text back, and the next "all" fills
    // up again. With everything selected "all" clears the choice, and the button then shows no
    // count. The linked file changes nothing in the last step.
    const Step steps[] = {
        {"/w/b.md", "全选", "关联所选 (1)"}, {"all", "取消全选", "关联所选 (3)"}, {"/w/a.md", "全选", "关联所选 (2)"},
        {"all", "取消全选", "关联所选 (3)"}, {"all", "全选", "关联所选"},         {"/w/linked.md", "全选", "关联所选"},
    };
    for (const Step &step : steps) {
        // Puts the action into any failure message, as all steps share the same two expectations.
        SCOPED_TRACE(step.action);
        if (QLatin1String(step.action) == QLatin1String("all"))
            selection.toggleAll();
        else
            selection.toggle(QString::fromLatin1(step.action));
        EXPECT_EQ(selection.toggleAllText(), QString::fromUtf8(step.toggleText));
        EXPECT_EQ(selection.linkButtonText(), QString::fromUtf8(step.linkText));
    }
    // Selected as c, then a, yet expected as a, c: the chosen files follow the order of the list
    // and not that of the clicks.
    selection.toggle(QStringLiteral("/w/c.md"));
    selection.toggle(QStringLiteral("/w/a.md"));
    QStringList chosen;
    for (const LocalMdEntry &entry : selection.chosen())
        chosen.append(entry.relativePath);
    EXPECT_EQ(chosen, QStringList({"a.md", "c.md"}));
    showEnglish(true);
    EXPECT_EQ(selection.linkButtonText(), QStringLiteral("Link Selected (2)"));
}
