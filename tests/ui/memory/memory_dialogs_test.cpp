/*
 * Tests the memory forms and dialogs at three levels: the icon table, the form objects without
 * widgets, and the dialogs themselves, ending with a card saved from a note's header. The forms
 * hold the opening values and the submit rules; submit() gives back a trimmed draft or sets
 * error(). The dialog tests check that the widgets follow those rules, and the last test follows
 * one card from the button to the store. Expected texts depend on the current language, Chinese
 * unless a test calls showEnglish(true).
 */
#include "app/data/memory/memory_store.h"
#include "app/ui/editors/note_memory_preset.h"
#include "app/ui/memory/memory_chip.h"
#include "app/ui/memory/memory_item_dialog.h"
#include "app/ui/memory/memory_scene_dialog.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "tests/ui/editor_pane_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

MemoryScene scene(const QString &uuid, const QString &name, const QString &icon = u"code"_s)
{
    MemoryScene made;
    made.uuid = uuid;
    made.name = name;
    made.icon = icon;
    return made;
}

// The kind, title and rationale differ from both a blank form and the presets used below, so a
// test can tell which of the three a form took its values from.
MemoryItem card(const QString &sceneUuid)
{
    MemoryItem made;
    made.sceneUuid = sceneUuid;
    made.kind = MemoryItemKind::Principle;
    made.title = u"Short sentences"_s;
    made.content = u"Keep them short."_s;
    made.rationale = u"Readers skim."_s;
    made.pinned = true;
    return made;
}

// Adds nothing to the base; it gives these tests a suite name of their own.
class MemoryDialogsTest : public EditorPaneTest {};

TEST_F(MemoryDialogsTest, SceneIconsFallBackToTheSparklesAndGeneral)
{
    showEnglish(true);
    EXPECT_EQ(memorySceneIcons().size(), 9);
    EXPECT_EQ(memorySceneIconLabel(u"code"_s), u"Dev"_s);
    EXPECT_EQ(memorySceneIconLabel(u"lightbulb"_s), u"Thinking"_s);
    // A key known as the fallback, an unknown key and an empty one must all end at the same label
    // and drawing.
    for (const QString &other : {u"auto_awesome"_s, u"rocket"_s, QString()}) {
        EXPECT_EQ(memorySceneIconLabel(other), u"General"_s) << other.toStdString();
        EXPECT_EQ(memorySceneIconData(other), memorySceneIconData(u"auto_awesome"_s));
    }
    EXPECT_NE(memorySceneIconData(u"person"_s), memorySceneIconData(u"auto_awesome"_s));
}

// Each icon reads its own name in both languages; only the fallback reads
// "General".
TEST_F(MemoryDialogsTest, EverySceneIconHasItsOwnLabelInBothLanguages)
{
    for (const bool english : {false, true}) {
        showEnglish(english);
        const QString general = english ? u"General"_s : u"通用"_s;
        QSet<QString> labels;
        for (const MemorySceneIcon &icon : memorySceneIcons()) {
            const QString label = memorySceneIconLabel(icon.key);
            EXPECT_FALSE(label.isEmpty()) << icon.key.toStdString();
            // Compares two truth values, so it fails both ways: when another icon reads as the
            // general label and when the fallback does not.
            EXPECT_EQ(label == general, icon.key == u"auto_awesome"_s) << icon.key.toStdString();
            labels.insert(label);
        }
        // A set drops duplicates, so equal sizes mean that no two icons share a label in this
        // language.
        EXPECT_EQ(labels.size(), memorySceneIcons().size());
    }
    showEnglish(false);
    EXPECT_EQ(memorySceneIconLabel(u"code"_s), u"开发"_s);
}

TEST_F(MemoryDialogsTest, SceneFormRefusesABlankNameAndKeepsAnUnknownIcon)
{
    MemorySceneForm fresh;
    EXPECT_EQ(fresh.title(), u"新建记忆场景"_s);
    EXPECT_EQ(fresh.icon(), u"auto_awesome"_s);
    // The blank name mixes ordinary spaces with the wide ideographic space, which has to count as
    // blank too. The later valid submit on the same form clears the error this one sets.
    EXPECT_FALSE(fresh.submit(u" \u3000 "_s, u"x"_s));
    EXPECT_EQ(fresh.error().value_or(QString()), u"请输入场景名称"_s);
    const std::optional<MemorySceneDraft> made = fresh.submit(u"  开发 "_s, u"  全栈 \n"_s);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, u"开发"_s);
    EXPECT_EQ(made->summary, u"全栈"_s);
    EXPECT_FALSE(fresh.error());

    // A seeded scene opens with its stored name, also in English; an icon
    // outside the table comes back unchanged unless another is picked.
    showEnglish(true);
    MemorySceneForm editing(scene(u"s1"_s, u"阅读"_s, u"rocket"_s));
    EXPECT_EQ(editing.title(), u"Edit Memory Scene"_s);
    EXPECT_EQ(editing.submitLabel(), u"Save"_s);
    EXPECT_EQ(editing.initialName(), u"阅读"_s);
    EXPECT_EQ(editing.submit(u"阅读"_s, QString())->icon, u"rocket"_s);
}

TEST_F(MemoryDialogsTest, CardFormOpeningValuesAndSubmitSteps)
{
    const QList<MemoryScene> two = {scene(u"a"_s, u"Dev"_s), scene(u"b"_s, u"Ops"_s)};
    // Each row gives the form's inputs and then the values it must open with, from no scenes at
    // all up to a card being edited.
    struct Case {
        const char *name;
        QList<MemoryScene> scenes;
        MemoryItemDialogOptions options;
        bool chooser;
        QString sceneUuid;
        MemoryItemKind kind;
        QString title;
    };
    MemoryItemDialogOptions presets;
    presets.initialSceneUuid = u"gone"_s;
    presets.initialKind = MemoryItemKind::Example;
    presets.initialTitle = u"From a note"_s;
    // Copies the presets and adds a card, so both are present and the last row shows the card
    // winning: scene "b" over "gone", Principle over Example.
    MemoryItemDialogOptions editing = presets;
    editing.initial = card(u"b"_s);
    const Case cases[] = {
        {"no scenes: nothing chosen", {}, {}, false, QString(), MemoryItemKind::Knowledge, QString()},
        {"one scene: preselected, no chooser", {two.first()}, {}, false, u"a"_s, MemoryItemKind::Knowledge, QString()},
        {"two scenes: the first", two, {}, true, u"a"_s, MemoryItemKind::Knowledge, QString()},
        {"a preset scene not offered stays", two, presets, true, u"gone"_s, MemoryItemKind::Example, u"From a note"_s},
        {"the card overrides every preset", two, editing, true, u"b"_s, MemoryItemKind::Principle, u"Short sentences"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryItemForm form(c.scenes, c.options);
        EXPECT_EQ(form.showsSceneChooser(), c.chooser);
        EXPECT_EQ(form.sceneUuid(), c.sceneUuid);
        EXPECT_EQ(form.kind(), c.kind);
        EXPECT_EQ(form.initialTitle(), c.title);
    }
    EXPECT_EQ(MemoryItemForm(two, editing).initialRationale(), u"Readers skim."_s);
    EXPECT_TRUE(MemoryItemForm(two, presets).initialRationale().isEmpty());
    EXPECT_EQ(MemoryItemForm(two, editing).title(), u"编辑记忆卡片"_s);
    EXPECT_EQ(MemoryItemForm(two, {}).submitLabel(), u"添加"_s);

    // A blank title is reported before a missing scene; texts come back
    // trimmed.
    MemoryItemForm empty({}, {});
    // The same form is submitted twice, first with both faults and then with the title repaired,
    // which shows the order of the checks: title first, scene second.
    EXPECT_FALSE(empty.submit(u"  "_s, QString(), QString()));
    EXPECT_EQ(empty.error().value_or(QString()), u"请输入一句话标题"_s);
    EXPECT_FALSE(empty.submit(u"Title"_s, QString(), QString()));
    EXPECT_EQ(empty.error().value_or(QString()), u"请选择归属场景"_s);
    // Scene "a" is preselected here, so the "b" in the draft proves that selectScene() took
    // effect. One toggle pins the card because a fresh form starts unpinned.
    MemoryItemForm chosen(two, {});
    chosen.selectScene(u"b"_s);
    chosen.togglePinned();
    const std::optional<MemoryItemDraft> draft = chosen.submit(u" T "_s, u"\n body \n"_s, u" why "_s);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->sceneUuid, u"b"_s);
    EXPECT_EQ(draft->title, u"T"_s);
    EXPECT_EQ(draft->content, u"body"_s);
    EXPECT_EQ(draft->rationale, u"why"_s);
    EXPECT_TRUE(draft->pinned);
}

TEST_F(MemoryDialogsTest, CardDialogFollowsTheKindAndKeepsWhatWasTyped)
{
    showEnglish(true);
    MemoryItemDialog dialog({scene(u"a"_s, u"开发"_s), scene(u"b"_s, u"Ops"_s)}, {});
    ASSERT_EQ(dialog.sceneChips().size(), 2);
    EXPECT_EQ(dialog.sceneChips().first()->text(), u"开发"_s) << "the stored name";
    EXPECT_TRUE(dialog.sceneChips().first()->isChecked());
    EXPECT_EQ(dialog.titleFieldLabel()->text(), u"One-line Takeaway / Title"_s);

    dialog.titleField()->setText(u"Typed title"_s);
    dialog.contentField()->setPlainText(u"Typed body"_s);
    // The kind buttons are reached by position: 0 is Knowledge, 1 Principle and 2 Example.
    // Changing the kind renames the title field but must leave the typed text alone.
    dialog.kindButtons().at(2)->click();
    EXPECT_EQ(dialog.titleFieldLabel()->text(), u"Example Title"_s);
    EXPECT_EQ(dialog.titleField()->text(), u"Typed title"_s);
    EXPECT_EQ(dialog.contentField()->toPlainText(), u"Typed body"_s);
    dialog.kindButtons().at(0)->click();
    EXPECT_EQ(dialog.titleFieldLabel()->text(), u"One-line Takeaway / Title"_s);

    // Only an edit of the title clears the error; choosing a kind keeps it.
    dialog.titleField()->clear();
    dialog.submitButton()->click();
    EXPECT_EQ(dialog.errorLabel()->text(), u"Please enter a one-line title"_s);
    dialog.kindButtons().at(1)->click();
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    QTest::keyClicks(dialog.titleField(), u"x"_s);
    EXPECT_TRUE(dialog.errorLabel()->isHidden());

    // The title now holds "x", so this submit passes. The kind is still Principle from the click
    // made while the error was showing.
    dialog.sceneChips().at(1)->click();
    dialog.pinToggle()->click();
    dialog.submitButton()->click();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->sceneUuid, u"b"_s);
    EXPECT_EQ(dialog.result()->kind, MemoryItemKind::Principle);
    EXPECT_TRUE(dialog.result()->pinned);
}

// A document gives its trimmed Markdown, or its plain text when there is none, and a blank title
// becomes a standard one. Other notes give their text and ignore the content field. 1300
// characters are cut to 1200 and an ellipsis is added, making 1201.
TEST_F(MemoryDialogsTest, NotePresetTakesMarkdownOrTextAndCutsLongText)
{
    Note doc;
    doc.kind = NoteKind::Doc;
    doc.title = u"  "_s;
    doc.text = u"plain"_s;
    doc.content = u"\n# Heading\n"_s;
    EXPECT_EQ(noteMemoryPreset(doc).title, u"摘自笔记"_s);
    EXPECT_EQ(noteMemoryPreset(doc).content, u"# Heading"_s);
    doc.content.clear();
    EXPECT_EQ(noteMemoryPreset(doc).content, u"plain"_s) << "a document without Markdown gives its text";

    Note memo;
    memo.title = u" Idea "_s;
    memo.text = QString(1300, u'a');
    memo.content = u"ignored"_s;
    const NoteMemoryPreset preset = noteMemoryPreset(memo);
    EXPECT_EQ(preset.title, u"Idea"_s);
    EXPECT_EQ(preset.content, QString(1200, u'a') + u"…"_s);
}

TEST_F(MemoryDialogsTest, TheDocumentHeaderKeepsTheNoteAsAMemoryCard)
{
    clock.advance(1000);
    const Note doc = TestCoro::wait(db().createDoc(u"# Style guide\n\nShort sentences win."_s, {}));
    open(doc);
    DocEditor *editor = docEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->memoryButton());
    EXPECT_EQ(editor->memoryButton()->toolTip(), u"收入记忆场景"_s);

    // The click returns before the dialog can be counted on, so settle() polls for a visible one
    // among the pane's children.
    editor->memoryButton()->click();
    MemoryItemDialog *dialog = nullptr;
    ASSERT_TRUE(settle([&] {
        for (MemoryItemDialog *open : pane->findChildren<MemoryItemDialog *>())
            dialog = open->isVisible() ? open : dialog;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->titleLabel()->text(), u"收入记忆场景"_s);
    EXPECT_EQ(dialog->submitButton()->text(), u"收入记忆"_s);
    EXPECT_EQ(dialog->form().kind(), MemoryItemKind::Example);
    EXPECT_EQ(dialog->titleField()->text(), u"Style guide"_s);
    EXPECT_EQ(dialog->contentField()->toPlainText(), u"# Style guide\n\nShort sentences win."_s);
    const QList<MemoryScene> scenes = state->lists().memoryScenes();
    ASSERT_FALSE(scenes.isEmpty());
    // Picks the last scene and clicks the matching chip. With a single scene the dialog shows no
    // chooser and that scene is preselected, so the click is skipped.
    const MemoryScene target = scenes.last();
    if (!dialog->sceneChips().isEmpty())
        dialog->sceneChips().last()->click();
    dialog->submitButton()->click();

    // The toast is the sign that saving has finished; reading the store earlier could miss the
    // card.
    ASSERT_TRUE(settle([&] { return !toastTexts().isEmpty(); }));
    EXPECT_EQ(toastTexts().last(), u"已收入「"_s + target.name + u"」"_s);
    const QList<MemoryItem> cards = TestCoro::wait(MemoryStore::listMemoryItems(db(), target.uuid));
    ASSERT_EQ(cards.size(), 1);
    // The card keeps a link back to the note it came from.
    EXPECT_EQ(cards.first().sourceNoteUuid, doc.uuid);
    EXPECT_EQ(cards.first().kind, MemoryItemKind::Example);
    EXPECT_EQ(cards.first().status, MemoryItemStatus::Active);
}

} // namespace
